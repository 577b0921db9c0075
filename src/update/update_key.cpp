#include "update/update_client.h"

namespace torvix {

// The public half of the project's update signing key (RSA-2048). The private half never enters
// the repository; README.md, "Releasing an update", tells how a package is signed with it.
const char* const PUB_PEM =
    "-----BEGIN PUBLIC KEY-----\n"
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAoZPtmHmrAYSnCfIP3guX\n"
    "qlKhWOrAbcJVeeFlVC/pNVdiajiAJ63Lp/+wPTVeRRrGUHdywNO6IuOObPZ2X4yN\n"
    "U5BMhkdKkswvdngLVfOAY9+3oMs8/try8+dClMDUOySNaiwCzjEQeaFSOcLMshjF\n"
    "tZG1p/D+m6IVYeGpoCsuAI5pPWDjr3SHrC27p4q1MVKEwZThrauB2bbIvFqzdsOL\n"
    "GZM5m6Uua1L7CKQH/OWc9i+YggvnF5XV5/PPH6G/GDeu6vEJeRZ4ZroNIfpo7zCr\n"
    "jGnGfPJmn21bA3ZSeTL9zYX9GoomzIbrCLxGPojzoQ9wJGNvbxy9Eg/Q5bw02Fec\n"
    "3QIDAQAB\n"
    "-----END PUBLIC KEY-----";

}  // namespace torvix
