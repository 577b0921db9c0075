#include "update/installer_script.h"

namespace torvix {

// The Windows installer. Every path goes through -LiteralPath or a .NET call, so brackets and
// other wildcard characters in a path are plain characters. Split into pieces below 16 KB, the
// longest string literal some compilers take.
const char* const TMPL_PS1 =
    R"PS1(# torvix updater: swaps the program folder for the verified update package, then restarts it.
$ErrorActionPreference = 'Continue'

$Zip      = '@@ZIP@@'
$Dst      = '@@DST@@'
$ExePath  = '@@EXEPATH@@'
$ExeName  = '@@EXENAME@@'
$Marker   = '@@MARKER@@'
$Contents = '@@CONTENTS@@'
$Title    = '@@TITLE@@'
$Head     = '@@HEAD@@'
$Sub      = '@@SUB@@'
$TWait    = '@@T_WAIT@@'
$TExtract = '@@T_EXTRACT@@'
$TInstall = '@@T_INSTALL@@'
$TStart   = '@@T_START@@'
$TFail    = '@@T_FAIL@@'
$OldPid   = @@PID@@

$Dst = $Dst.TrimEnd('\', '/')
$TempDir = [IO.Path]::GetTempPath()
$Utf8 = New-Object System.Text.UTF8Encoding($false)

function New-Hex { return [guid]::NewGuid().ToString('N') }

$Log = [IO.Path]::Combine($TempDir, 'tvx_upd_log_' + (New-Hex).Substring(0, 8) + '.txt')

function Write-Log([string]$Message) {
    try {
        $line = '[' + (Get-Date).ToString('HH:mm:ss') + '] ' + $Message + "`r`n"
        [IO.File]::AppendAllText($Log, $line, $Utf8)
    } catch {}
}

# ---- progress window -------------------------------------------------------------------------
$script:Form = $null
$script:Fill = $null
$script:Status = $null
$script:Finished = $false
$TrackWidth = 360

function Pump {
    if ($null -ne $script:Form) {
        try { [System.Windows.Forms.Application]::DoEvents() } catch {}
    }
}

function Pause-Ms([int]$Ms) {
    Pump
    Start-Sleep -Milliseconds $Ms
    Pump
}

function Set-Progress([double]$Percent, [string]$Text) {
    if ($null -eq $script:Form) { return }
    try {
        if ($Percent -lt 0) { $Percent = 0 }
        if ($Percent -gt 100) { $Percent = 100 }
        $w = [int][Math]::Round($TrackWidth * $Percent / 100)
        if ($w -lt 0) { $w = 0 }
        if ($w -gt $TrackWidth) { $w = $TrackWidth }
        $script:Fill.Width = $w
        if ($Text) { $script:Status.Text = $Text }
        [System.Windows.Forms.Application]::DoEvents()
    } catch {}
}

# Keeps the window on screen for a moment so the last message can be read.
function Hold-Window([int]$Pauses) {
    if ($null -eq $script:Form) { return }
    for ($i = 0; $i -lt $Pauses; $i++) { Pause-Ms 100 }
}

function Close-Window {
    $script:Finished = $true
    if ($null -ne $script:Form) {
        try { $script:Form.Close(); $script:Form.Dispose() } catch {}
        $script:Form = $null
    }
}

function New-Label([string]$Text, [double]$Size, [bool]$Bold, [int[]]$Rgb, [int[]]$Bounds) {
    $label = New-Object System.Windows.Forms.Label
    $label.Text = $Text
    $style = [System.Drawing.FontStyle]::Regular
    if ($Bold) { $style = [System.Drawing.FontStyle]::Bold }
    $label.Font = New-Object System.Drawing.Font('Microsoft YaHei UI', [single]$Size, $style)
    $label.ForeColor = [System.Drawing.Color]::FromArgb($Rgb[0], $Rgb[1], $Rgb[2])
    $label.BackColor = [System.Drawing.Color]::Transparent
    $label.TextAlign = [System.Drawing.ContentAlignment]::MiddleCenter
    $label.AutoSize = $false
    $label.SetBounds($Bounds[0], $Bounds[1], $Bounds[2], $Bounds[3])
    return $label
}

# ---- restart and clean-up --------------------------------------------------------------------
# Whether a file is a Windows program: "MZ", and "PE\0\0" where its header says.
function Test-Program([string]$Path) {
    if (-not (Test-Path -LiteralPath $Path -PathType Leaf)) { return $false }
    try {
        $stream = [IO.File]::OpenRead($Path)
        try {
            $reader = New-Object IO.BinaryReader($stream)
            if ($stream.Length -lt 64 -or $reader.ReadUInt16() -ne 0x5A4D) { return $false }
            $stream.Position = 0x3C
            $pe = [int64]$reader.ReadUInt32()
            if ($pe -lt 64 -or $pe + 4 -gt $stream.Length) { return $false }
            $stream.Position = $pe
            return ($reader.ReadUInt32() -eq 0x00004550)
        } finally {
            $stream.Dispose()
        }
    } catch {
        return $false
    }
}

# Starts the program in its folder; $false when there is none to start or it does not start.
function Start-Program {
    Set-Progress 100 $TStart
    $target = $ExePath
    if (-not (Test-Path -LiteralPath $target -PathType Leaf)) {
        $found = @(Get-ChildItem -LiteralPath $Dst -Force -File -ErrorAction SilentlyContinue |
            Where-Object { $_.Extension -ieq '.exe' -and $_.Name -notmatch 'unins|updater' } |
            Select-Object -First 1)
        if ($found.Count -gt 0) { $target = $found[0].FullName }
    }
    Write-Log ('restart -> ' + $target)
    if (-not (Test-Path -LiteralPath $target -PathType Leaf)) {
        Write-Log ('restart skip (missing): ' + $target)
        return $false
    }
    try {
        # ProcessStartInfo takes the path as it is; the cmdlet would read brackets as wildcards.
        $psi = New-Object System.Diagnostics.ProcessStartInfo
        $psi.FileName = $target
        $psi.WorkingDirectory = $Dst
        $psi.UseShellExecute = $false
        [System.Diagnostics.Process]::Start($psi) | Out-Null
        Write-Log ('restart ok: ' + $target)
        return $true
    } catch {
        Write-Log ('restart err: ' + $_.Exception.Message)
        try {
            $psi2 = New-Object System.Diagnostics.ProcessStartInfo
            $psi2.FileName = $target
            $psi2.WorkingDirectory = $Dst
            $psi2.UseShellExecute = $true
            [System.Diagnostics.Process]::Start($psi2) | Out-Null
            Write-Log 'restart via .NET ok'
            return $true
        } catch {
            Write-Log ('restart .NET err: ' + $_.Exception.Message)
        }
    }
    return $false
}

function Remove-Traces {
    try {
        if ($Ext -and (Test-Path -LiteralPath $Ext)) {
            Remove-Item -LiteralPath $Ext -Recurse -Force -ErrorAction SilentlyContinue
        }
    } catch {}
    try { Remove-Item -LiteralPath $Marker -Force -ErrorAction SilentlyContinue } catch {}
    try {
        if ($PSCommandPath) { Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue }
    } catch {}
    # The program's own folders for this upgrade go once nothing is left in them (a package that
    # failed to install stays, and so does its folder). A folder with anything in it is refused.
    foreach ($file in @($PSCommandPath, $Zip)) {
        try {
            $dir = [IO.Path]::GetDirectoryName($file)
            if ($dir -and [IO.Path]::GetFileName($dir).StartsWith('tvx_upd_')) {
                [IO.Directory]::Delete($dir, $false)
            }
        } catch {}
    }
}

# Puts the backup back in place of the program folder, then starts the old program.
function Invoke-Rollback {
    Write-Log 'ROLLBACK'
    Set-Progress 100 $TFail
    if ($renamed) {
        try {
            if (Test-Path -LiteralPath $Dst) {
                Remove-Item -LiteralPath $Dst -Recurse -Force -ErrorAction Stop
            }
            Rename-Item -LiteralPath $Bak -NewName ([IO.Path]::GetFileName($Dst)) -ErrorAction Stop
            Write-Log 'rollback done'
        } catch {
            Write-Log ('rollback FAIL: ' + $_.Exception.Message)
        }
    } else {
        # Without a backup the program folder is the only copy: never delete it.
        Write-Log 'rollback FAIL: no backup, the program folder was left in place'
    }
    Hold-Window 25
    Close-Window
    Start-Program | Out-Null
    Remove-Traces
    exit 1
}
)PS1"
    R"PS1(
# ---- 1. start --------------------------------------------------------------------------------
Write-Log '=== torvix updater start ==='
Write-Log ('dst=' + $Dst)
Write-Log ('zip=' + $Zip + ' exists=' + (Test-Path -LiteralPath $Zip))
Write-Log ('oldpid=' + $OldPid)

# ---- 2. window -------------------------------------------------------------------------------
try {
    Add-Type -AssemblyName System.Windows.Forms
    Add-Type -AssemblyName System.Drawing
    [System.Windows.Forms.Application]::EnableVisualStyles()
    $form = New-Object System.Windows.Forms.Form
    $form.Text = $Title
    $form.ClientSize = New-Object System.Drawing.Size(432, 196)
    $form.StartPosition = [System.Windows.Forms.FormStartPosition]::CenterScreen
    $form.FormBorderStyle = [System.Windows.Forms.FormBorderStyle]::FixedDialog
    $form.MaximizeBox = $false
    $form.MinimizeBox = $true
    $form.TopMost = $true
    $form.BackColor = [System.Drawing.Color]::White
    $form.Add_FormClosing({ param($s, $e) if (-not $script:Finished) { $e.Cancel = $true } })

    $form.Controls.Add((New-Label $Head 15 $true @(15, 23, 42) @(8, 24, 416, 38)))
    $form.Controls.Add((New-Label $Sub 9.5 $false @(100, 116, 139) @(8, 66, 416, 24)))
    $track = New-Object System.Windows.Forms.Panel
    $track.BackColor = [System.Drawing.Color]::FromArgb(226, 232, 240)
    $track.SetBounds(36, 112, $TrackWidth, 14)
    $fill = New-Object System.Windows.Forms.Panel
    $fill.BackColor = [System.Drawing.Color]::FromArgb(34, 197, 94)
    $fill.SetBounds(0, 0, 0, 14)
    $track.Controls.Add($fill)
    $form.Controls.Add($track)
    $status = New-Label $TWait 9 $false @(148, 163, 184) @(8, 138, 416, 22)
    $form.Controls.Add($status)

    $form.Show()
    [System.Windows.Forms.Application]::DoEvents()
    $script:Form = $form
    $script:Fill = $fill
    $script:Status = $status
    Write-Log 'ui shown'
} catch {
    $script:Form = $null
    Write-Log ('ui FAIL: ' + $_.Exception.Message)
}

# ---- 3. marker -------------------------------------------------------------------------------
# The marker lives in a shared folder where anyone may have put a link at its name. Deleting the
# name removes a link itself, never its target, and CreateNew makes a new file or fails: it never
# writes through a link put back in between.
try { [IO.File]::Delete($Marker) } catch {}
try {
    $stream = New-Object IO.FileStream($Marker, [IO.FileMode]::CreateNew, [IO.FileAccess]::Write,
                                       [IO.FileShare]::None)
    try {
        $bytes = [System.Text.Encoding]::ASCII.GetBytes('ready')
        $stream.Write($bytes, 0, $bytes.Length)
    } finally {
        $stream.Dispose()
    }
} catch {}
Write-Log 'marker written'

# ---- 4. wait for the old program -------------------------------------------------------------
$deadline = (Get-Date).AddSeconds(120)
while ((Get-Date) -lt $deadline) {
    $old = Get-Process -Id $OldPid -ErrorAction SilentlyContinue
    if ($null -eq $old) { break }
    Pause-Ms 120
}
Pause-Ms 900
Write-Log 'old process exited'

# ---- 5. extract ------------------------------------------------------------------------------
$Ext = [IO.Path]::Combine($TempDir, 'tvx_upd_' + (New-Hex))
$ExtRoot = [IO.Path]::GetFullPath($Ext).TrimEnd('\', '/') + [IO.Path]::DirectorySeparatorChar
Set-Progress 4 $TExtract
$extractOk = $false
try {
    Add-Type -AssemblyName System.IO.Compression
    Add-Type -AssemblyName System.IO.Compression.FileSystem
    [IO.Directory]::CreateDirectory($Ext) | Out-Null
    $archive = [System.IO.Compression.ZipFile]::OpenRead($Zip)
    try {
        $entries = @($archive.Entries)
        $total = [Math]::Max(1, $entries.Count)
        $i = 0
        foreach ($entry in $entries) {
            $i++
            try {
                $target = [IO.Path]::GetFullPath([IO.Path]::Combine($Ext, $entry.FullName))
                # An entry may never land outside the extraction folder ("..\", absolute names).
                if (-not $target.StartsWith($ExtRoot, [StringComparison]::OrdinalIgnoreCase)) {
                    Write-Log ('skip unsafe entry: ' + $entry.FullName)
                } else {
                    $parent = [IO.Path]::GetDirectoryName($target)
                    if ($parent -and -not [IO.Directory]::Exists($parent)) {
                        [IO.Directory]::CreateDirectory($parent) | Out-Null
                    }
                    if ($entry.Name -ne '') {
                        [System.IO.Compression.ZipFileExtensions]::ExtractToFile($entry, $target, $true)
                    }
                }
            } catch {}
            if (($i % 3 -eq 0) -or ($i -eq $entries.Count)) {
                $pct = [int](4 + 46 * $i / $total)
                Set-Progress $pct ($TExtract + ' ' + $pct + '%')
            }
        }
    } finally {
        $archive.Dispose()
    }
    Write-Log 'extract ok'
    $extractOk = $true
} catch {
    Write-Log ('extract FAIL: ' + $_.Exception.Message)
}

# ---- 6. abort after a failed extraction ------------------------------------------------------
if (-not $extractOk) {
    Write-Log 'ABORT: extract failed'
    Set-Progress 100 $TFail
    Hold-Window 25
    Close-Window
    Start-Program | Out-Null
    Remove-Traces
    exit 1
}

# ---- 7. source folder ------------------------------------------------------------------------
$Src = $Ext
$top = @(Get-ChildItem -LiteralPath $Ext -Force -ErrorAction SilentlyContinue)
if ($top.Count -eq 1 -and $top[0].PSIsContainer) {
    $Src = $top[0].FullName
    Write-Log ('single top dir -> ' + $Src)
}

# ---- 8. backup -------------------------------------------------------------------------------
$Bak = $Dst + '.bak_' + (New-Hex).Substring(0, 8)
$BakName = [IO.Path]::GetFileName($Bak)
$renamed = $false
try {
    Rename-Item -LiteralPath $Dst -NewName $BakName -ErrorAction Stop
    $renamed = $true
    Write-Log ('renamed dst -> ' + $BakName)
} catch {
    Write-Log ('rename FAIL: ' + $_.Exception.Message)
}
)PS1"
    R"PS1(
# ---- 9. install ------------------------------------------------------------------------------
Set-Progress 50 $TInstall
$files = 0
$fail = 0
$k = 0
try {
    # A folder that cannot be listed counts as a failure: its files are missing from the count.
    $listErr = @()
    $items = @(Get-ChildItem -LiteralPath $Src -Recurse -Force -ErrorAction SilentlyContinue `
                   -ErrorVariable listErr)
    $fail += @($listErr).Count
    $dirs = @($items | Where-Object { $_.PSIsContainer })
    $fileItems = @($items | Where-Object { -not $_.PSIsContainer })
    $files = $fileItems.Count
    $n = [Math]::Max(1, $fileItems.Count)
    $srcRoot = [IO.Path]::GetFullPath($Src).TrimEnd('\', '/')
    [IO.Directory]::CreateDirectory($Dst) | Out-Null
    foreach ($d in $dirs) {
        try {
            $rel = $d.FullName.Substring($srcRoot.Length).TrimStart('\', '/')
            [IO.Directory]::CreateDirectory([IO.Path]::Combine($Dst, $rel)) | Out-Null
        } catch {}
    }
    foreach ($f in $fileItems) {
        $k++
        try {
            $rel = $f.FullName.Substring($srcRoot.Length).TrimStart('\', '/')
            [IO.File]::Copy($f.FullName, [IO.Path]::Combine($Dst, $rel), $true)
        } catch {
            $fail++
        }
        if (($k % 3 -eq 0) -or ($k -eq $fileItems.Count)) {
            $pct = [int](50 + 46 * $k / $n)
            Set-Progress $pct ($TInstall + ' ' + $pct + '%')
        }
    }
} catch {
    # The files not yet handled are not installed.
    $fail += [Math]::Max(1, $files - $k)
}
Write-Log ('copy done files=' + $files + ' fail=' + $fail)

# ---- 10. verify ------------------------------------------------------------------------------
# A file that failed to copy may be missing, empty or cut short (a full disk), whatever the
# folder looks like: any copy failure fails the install. The program must be one Windows can run.
$good = ($fail -eq 0) -and (Test-Program $ExePath) -and (
    (Test-Path -LiteralPath ([IO.Path]::Combine($Dst, $Contents)) -PathType Container) -or
    (Test-Path -LiteralPath ([IO.Path]::Combine($Dst, '_internal')) -PathType Container))
Write-Log ('verify good=' + $good)

# ---- 11. rollback ----------------------------------------------------------------------------
if (-not $good) {
    Invoke-Rollback
}

# ---- 12. user data ---------------------------------------------------------------------------
# A user file that fails to reach the new folder (a full disk) then exists only in the backup. The
# install stands all the same: the new program is complete and verified, and rolling it back over
# a settings or data file would undo a good update that the next attempt would redo. Instead the
# backup is kept, and the log names it and says why, so nothing of the user's is lost.
$keepBackup = @()
try {
    $oldData = $null
    $candidates = @([IO.Path]::Combine([IO.Path]::Combine($Bak, $Contents), 'data'),
                    [IO.Path]::Combine([IO.Path]::Combine($Bak, '_internal'), 'data'),
                    [IO.Path]::Combine($Bak, 'data'))
    foreach ($c in $candidates) {
        if (Test-Path -LiteralPath $c -PathType Container) { $oldData = $c; break }
    }
    if ($null -ne $oldData) {
        $newData = [IO.Path]::Combine([IO.Path]::Combine($Dst, $Contents), 'data')
        [IO.Directory]::CreateDirectory($newData) | Out-Null
        $dataFailed = 0
        foreach ($e in @(Get-ChildItem -LiteralPath $oldData -Force)) {
            try {
                Copy-Item -LiteralPath $e.FullName -Destination $newData -Recurse -Force -ErrorAction Stop
            } catch {
                $dataFailed++
                Write-Log ('data restore err: ' + $_.Exception.Message)
            }
        }
        if ($dataFailed -eq 0) {
            Write-Log ('user data restored from ' + $oldData)
        } else {
            $keepBackup += ('user data not fully restored, ' + $dataFailed + ' failed')
        }
    }
} catch {
    Write-Log ('data restore err: ' + $_.Exception.Message)
    $keepBackup += 'user data not restored'
}

# ---- 13. local-only files --------------------------------------------------------------------
try {
    $oldContents = [IO.Path]::Combine($Bak, $Contents)
    $newContents = [IO.Path]::Combine($Dst, $Contents)
    if ((Test-Path -LiteralPath $oldContents -PathType Container) -and
        (Test-Path -LiteralPath $newContents -PathType Container)) {
        $programExt = @('.dll', '.pyd', '.exe', '.zip', '.ico', '.pdb', '.so', '.dylib')
        $kept = 0
        $keepFailed = 0
        foreach ($f in @(Get-ChildItem -LiteralPath $oldContents -Force -File)) {
            if ($programExt -contains $f.Extension.ToLowerInvariant()) { continue }
            if ($f.Name -ceq 'README.txt') { continue }
            $target = [IO.Path]::Combine($newContents, $f.Name)
            # A file the new package brings is never overwritten.
            if (Test-Path -LiteralPath $target) { continue }
            # Each file on its own: one that fails must not keep the others from coming along.
            try {
                [IO.File]::Copy($f.FullName, $target, $false)
                $kept++
            } catch {
                $keepFailed++
                Write-Log ('local-only err: ' + $_.Exception.Message)
                # The name was free: whatever the failed copy left there is half a file.
                try { [IO.File]::Delete($target) } catch {}
            }
        }
        Write-Log ('local-only kept: ' + $kept)
        if ($keepFailed -gt 0) {
            $keepBackup += ('local-only files not carried over, ' + $keepFailed + ' failed')
        }
    }
} catch {
    Write-Log ('local-only err: ' + $_.Exception.Message)
    $keepBackup += 'local-only files not carried over'
}

# ---- 14. restart and clean up ---------------------------------------------------------------
if ($renamed) {
    # The old layout's data folder was carried into the contents folder above.
    try {
        $legacy = [IO.Path]::Combine($Dst, 'data')
        if (Test-Path -LiteralPath $legacy) {
            Remove-Item -LiteralPath $legacy -Recurse -Force -ErrorAction SilentlyContinue
        }
    } catch {}
}
# The backup stays until the new program has started: one that does not start is rolled back.
if (-not (Start-Program)) {
    Invoke-Rollback
}
if ($renamed) {
    if ($keepBackup.Count -gt 0) {
        Write-Log ('backup kept: ' + $Bak + ' (' + ($keepBackup -join '; ') + ')')
    } else {
        try { Remove-Item -LiteralPath $Bak -Recurse -Force -ErrorAction SilentlyContinue } catch {}
    }
}
Start-Sleep -Milliseconds 200
try { Remove-Item -LiteralPath $Ext -Recurse -Force -ErrorAction SilentlyContinue } catch {}
try { Remove-Item -LiteralPath $Zip -Force -ErrorAction SilentlyContinue } catch {}

# ---- 15. finish ------------------------------------------------------------------------------
Hold-Window 30
Close-Window
Write-Log 'ui closed'
Remove-Traces
exit 0
)PS1";

}  // namespace torvix
