#!/usr/bin/env bash
# Runs every tintara-cli command on the sample and on a 4 MiB image twice, once with the
# Linux build and once with the Windows build under Wine, each in a folder of its own with
# the same files, and checks that both print the same bytes, exit the same way and leave
# the same files behind. Windows is given its paths as Windows spells them: backslashes,
# drive letters, names that are not ASCII.
#
# compare_cli.sh LINUX-CLI WINDOWS-CLI.exe WORK-FOLDER
# Wine's environment (WINEPREFIX, WINEDEBUG) comes from the caller.
set -euo pipefail
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
work=$(realpath -m "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)
sample=$root/samples/sample.sfc

rm -rf "$work"
mkdir -p "$work/inputs/sub"
inputs=$work/inputs

# The inputs: the sample, a 4 MiB image made of it (the sample's header stays where a
# LoROM header is, so layout, title and checksum all have something to show), edited
# copies for the patches, palette files and names that are not ASCII.
cp "$sample" "$inputs/sample.sfc"
cp "$root/samples/sample.sfc.tintara-bookmarks" "$inputs/sample.sfc.tintara-bookmarks"
for _ in $(seq 128); do cat "$sample"; done >"$inputs/big.sfc"
cp "$inputs/sample.sfc" "$inputs/sub/日本.sfc"
cp "$inputs/big.sfc" "$inputs/Ünïcödé big.sfc"
printf 'GIMP Palette\nName: two\n#\n255 0 0\n0 255 0\n' >"$inputs/two.gpl"
"$linux_cli" export "$inputs/sample.sfc" 1400 16 "$inputs/sprite.pal" --format pal >/dev/null
"$linux_cli" export "$inputs/sample.sfc" 1400 16 "$inputs/sub/パレット.gpl" --format gpl >/dev/null
cp "$inputs/sample.sfc" "$inputs/edited.sfc"
"$linux_cli" set "$inputs/edited.sfc" 1400 7FFF 001F 03E0 >/dev/null
cp "$inputs/big.sfc" "$inputs/bigedited.sfc"
"$linux_cli" set "$inputs/bigedited.sfc" 3FFFF0 7FFF 001F 03E0 >/dev/null
"$linux_cli" ips "$inputs/sample.sfc" "$inputs/edited.sfc" "$inputs/sample.ips" >/dev/null
"$linux_cli" bps "$inputs/sample.sfc" "$inputs/edited.sfc" "$inputs/sample.bps" >/dev/null
"$linux_cli" decompress "$inputs/sample.sfc" 4000 lz2 "$inputs/sprites.bin" >/dev/null
# A screenshot of the sample's sprites (an indexed PNG) and a CGRAM dump of its palettes.
"$linux_cli" render "$inputs/sample.sfc" 2000 64 "$inputs/sprites.png" --palette 1400 >/dev/null
"$linux_cli" export "$inputs/sample.sfc" 1000 256 "$inputs/cgram.bin" --format bin >/dev/null
mkdir "$inputs/folder"
cp "$inputs/edited.sfc" "$inputs/readonly.sfc"
chmod a-w "$inputs/readonly.sfc" # Wine shows it with the read-only attribute

# Windows' name for a Linux path, on Wine's drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

failures=0
cases=0

# run_case NAME ARG...: the arguments may hold @D@ (the case's folder, with a trailing
# separator) and @/ (a separator); each build gets them in its own spelling.
run_case() {
    local name=$1
    shift
    cases=$((cases + 1))
    local lin=$work/linux/$name win=$work/windows/$name
    mkdir -p "$lin" "$win"
    cp -a "$inputs/." "$lin/"
    cp -a "$inputs/." "$win/"
    local linux_args=() windows_args=() a
    local win_dir
    win_dir="$(winpath "$win")\\"
    for a in "$@"; do
        a=${a//@D@/@DIR@}
        local l=${a//@\//\/} w=${a//@\//\\}
        linux_args+=("${l//@DIR@/$lin/}")
        windows_args+=("${w//@DIR@/$win_dir}")
    done
    local lrc=0 wrc=0
    (cd "$lin" && "$linux_cli" "${linux_args[@]}" >"$work/$name.linux.out" 2>"$work/$name.linux.err") ||
        lrc=$?
    (cd "$win" && wine "$windows_cli" "${windows_args[@]}" >"$work/$name.windows.out" \
        2>"$work/$name.windows.err") || wrc=$?
    # tintara-cli never fails without saying why, but Wine now and then fails to start a
    # program at all (exit 1, nothing printed): such a run is Wine's, and is made again once
    # in a fresh copy of the folder.
    if [ "$wrc" != 0 ] && [ ! -s "$work/$name.windows.out" ] && [ ! -s "$work/$name.windows.err" ]; then
        echo "compare_cli: $name: the Windows run printed nothing and failed ($wrc); again"
        wineserver --wait || true
        rm -rf "$win" && mkdir -p "$win" && cp -a "$inputs/." "$win/"
        wrc=0
        (cd "$win" && wine "$windows_cli" "${windows_args[@]}" >"$work/$name.windows.out" \
            2>"$work/$name.windows.err") || wrc=$?
    fi
    # What names the case's folder reads as the Linux one.
    local f
    for f in out err; do
        local from="$win_dir" to="$lin/"
        WIN_DIR=$from LIN_DIR=$to perl -0pi -e 's/\Q$ENV{WIN_DIR}\E/$ENV{LIN_DIR}/g' \
            "$work/$name.windows.$f"
        if [[ "$*" == *'@/'* ]]; then
            perl -0pi -e 's/(?<=sub)\\/\//g' "$work/$name.windows.$f"
        fi
    done
    local bad=""
    [ "$lrc" = "$wrc" ] || bad+=" exit($lrc/$wrc)"
    cmp -s "$work/$name.linux.out" "$work/$name.windows.out" || bad+=" stdout"
    cmp -s "$work/$name.linux.err" "$work/$name.windows.err" || bad+=" stderr"
    diff -r "$lin" "$win" >/dev/null || bad+=" files"
    if [ -n "$bad" ]; then
        failures=$((failures + 1))
        echo "DIFFERS $name:$bad ($*)"
        diff "$work/$name.linux.out" "$work/$name.windows.out" | head -5 || true
        diff "$work/$name.linux.err" "$work/$name.windows.err" | head -5 || true
        diff -r "$lin" "$win" | head -5 || true
    fi
}

for rom in sample big; do
    run_case "$rom-info" info $rom.sfc
    run_case "$rom-checksum" checksum $rom.sfc
    run_case "$rom-checksum-fix" checksum edited.sfc --fix
    run_case "$rom-find" find $rom.sfc 31 0 0
    run_case "$rom-find-auto" find $rom.sfc 248 0 0 --autoconvert
    run_case "$rom-find-limit" find $rom.sfc 31 31 31 --limit 16 --index 2
    run_case "$rom-find-palette" find-palette $rom.sfc 7C1F 0000 7FFF
    run_case "$rom-find-palette-file" find-palette $rom.sfc --file sprite.pal --first 2 --count 4
    run_case "$rom-find-palette-tol" find-palette $rom.sfc '#F800F8' 0 --tolerance 2 --any-first --align 16
    run_case "$rom-show" show $rom.sfc 1400 16
    run_case "$rom-show-bus" show $rom.sfc 80:9400 4
    run_case "$rom-set" set $rom.sfc 1400 7FFF 801F '$001F' 0x03E0
    run_case "$rom-export-pal" export $rom.sfc 1400 16 out.pal --format pal
    run_case "$rom-export-gpl" export $rom.sfc 1400 16 out.gpl
    run_case "$rom-export-act" export $rom.sfc 1400 16 out.act --format act
    run_case "$rom-export-bin" export $rom.sfc 1400 16 out.bin --format bin
    run_case "$rom-import" import $rom.sfc 1400 two.gpl
    run_case "$rom-import-pal" import $rom.sfc 2000 sprite.pal
done
for rom in sample big; do
    run_case "$rom-adjust" adjust $rom.sfc 1400 16 --hue 90 --chroma -20 --lightness 10 --skip-first
    run_case "$rom-gradient" gradient $rom.sfc 1400 16
    run_case "$rom-gradient-rgb" gradient $rom.sfc 1400 8 --space rgb
    run_case "$rom-render" render $rom.sfc 2000 64 sprites.png --palette 1400
    run_case "$rom-render-2bpp" render $rom.sfc 2001 30 tiles.png --palette 1400 --format snes2 --columns 7
    run_case "$rom-render-lz2" render $rom.sfc 4000 64 sprites.png --palette 1400 --compression lz2
    run_case "$rom-scan" scan $rom.sfc lz2
    run_case "$rom-scan-hal" scan $rom.sfc hal --min 2000
    run_case "$rom-decompress" decompress $rom.sfc 4000 lz2 sprites.bin
    run_case "$rom-insert" insert $rom.sfc 4000 lz2 sprites.bin
    run_case "$rom-find-image" find-image $rom.sfc sprites.png
    run_case "$rom-find-image-rect" find-image $rom.sfc sprites.png --rect 64,0,16,16 --run 8 --align --limit 5
    run_case "$rom-find-cgram" find-cgram $rom.sfc cgram.bin
done
run_case compress compress lz2 sprites.bin sprites.lz2
run_case compress-hal compress hal sprites.bin sprites.hal
run_case preview preview sample.sfc edited.sfc sprites.png after.png
run_case preview-range preview sample.sfc edited.sfc sprites.png after.png --range 80:9400 2
run_case import-raw import sample.sfc 1400 two.gpl --format bin
run_case bps bps sample.sfc edited.sfc out.bps
run_case big-bps bps big.sfc bigedited.sfc out.bps
run_case apply-patch-bps apply-patch sample.sfc sample.bps patched.sfc
run_case apply-patch-ips apply-patch sample.sfc sample.ips patched.sfc
run_case apply-patch-wrong apply-patch edited.sfc sample.bps patched.sfc
run_case apply-patch-ignore apply-patch edited.sfc sample.bps patched.sfc --ignore-checksum
run_case ips ips sample.sfc edited.sfc out.ips
run_case big-ips ips big.sfc bigedited.sfc out.ips
run_case apply-ips apply-ips sample.sfc sample.ips patched.sfc
run_case big-apply-ips apply-ips big.sfc sample.ips patched.sfc

# Paths as Windows spells them.
run_case backslash-info info 'sub@/日本.sfc'
run_case backslash-set set 'sub@/日本.sfc' 1400 7FFF
run_case backslash-export export 'sub@/日本.sfc' 1400 4 'sub@/out.gpl'
run_case backslash-import import 'sub@/日本.sfc' 1400 'sub@/パレット.gpl'
run_case drive-info info '@D@sample.sfc'
run_case drive-find find '@D@Ünïcödé big.sfc' 31 0 0
run_case drive-set set '@D@Ünïcödé big.sfc' 3FFFFE 7FFF
run_case drive-ips ips '@D@sample.sfc' '@D@edited.sfc' '@D@sub@/patch.ips'
run_case drive-apply apply-ips '@D@sample.sfc' '@D@sample.ips' '@D@sub@/日本 patched.sfc'
run_case drive-bps bps '@D@sample.sfc' '@D@edited.sfc' '@D@sub@/パッチ.bps'
run_case drive-render render 'sub@/日本.sfc' 2000 16 '@D@sub@/絵.png' --palette 80:9400
run_case drive-decompress decompress '@D@sub@/日本.sfc' 80:C000 lz2 '@D@sub@/絵.bin'
run_case unicode-export export 'Ünïcödé big.sfc' 1400 8 'パレット.act' --format act
run_case unicode-find-palette find-palette 'Ünïcödé big.sfc' --file 'sub@/パレット.gpl'
run_case bookmarks bookmarks sample.sfc
run_case bookmark-add bookmark 'sub@/日本.sfc' 80:9400 16 '勇者 #1' --note 'ノート'
run_case bookmark-replace bookmark '@D@sample.sfc' 140C 2 'Hero shirt' --note 'red'
run_case bookmark-delete bookmark sample.sfc 1400 --delete
run_case drive-find-cgram find-cgram 'sub@/日本.sfc' '@D@cgram.bin'
run_case drive-preview preview '@D@sample.sfc' 'edited.sfc' '@D@sprites.png' '@D@sub@/後.png'

# Failures: the same message and exit code, and no file changed.
run_case missing info missing.sfc
run_case missing-drive info '@D@missing.sfc'
run_case folder find folder 0 0 0
run_case folder-set set folder 0 0000
run_case folder-out export sample.sfc 1400 2 folder --format pal
run_case readonly-set set readonly.sfc 1400 7FFF
run_case readonly-fix checksum readonly.sfc --fix
run_case bad-command frobnicate sample.sfc
run_case bad-number find sample.sfc 32 0 0
run_case bad-word set sample.sfc 1400 12345
run_case past-end show sample.sfc 7FFF 2
run_case insert-too-big insert sample.sfc 4000 lz2 edited.sfc
run_case no-stream decompress sample.sfc 4001 lz2 nothing.bin
run_case bookmark-none bookmark sample.sfc 1402 --delete
run_case not-png find-image sample.sfc sample.sfc
run_case not-cgram find-cgram sample.sfc two.gpl
run_case help find --help
run_case usage

echo "compare_cli: $cases cases, $failures differ"
[ "$failures" -eq 0 ]
