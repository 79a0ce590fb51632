#!/usr/bin/env bash
# Prints a digest of everything the decoder puts out, one "md5 name" line per output, so that
# two builds can be compared by a diff of their digests: the signal panel's verbose table, the
# golden file, and orvane-decode's text, --json and --report --json output over every panel
# signal written as a WAV file, a ten-minute file, 22050 and 192000 Hz files and FLAC, Opus and
# MP3 copies (written with libsndfile).
#   scripts/decoder-digest.sh [BUILD_DIR] > digest.txt
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
decode=$build/tools/orvane-decode
make_wav=$build/tests/make-ltc-wav
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A converter to the lossy and compressed formats, built here from libsndfile's own API.
cat >"$work/convert.cpp" <<'CPP'
#include <sndfile.h>
#include <cstdio>
#include <cstring>
#include <vector>
int main(int argc, char** argv) {
    SF_INFO in{};
    SNDFILE* src = sf_open(argv[1], SFM_READ, &in);
    if (src == nullptr) return 1;
    SF_INFO out = in;
    const char* kind = argv[3];
    out.format = std::strcmp(kind, "flac") == 0   ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                 : std::strcmp(kind, "opus") == 0 ? SF_FORMAT_OGG | SF_FORMAT_OPUS
                                                  : SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    if (std::strcmp(kind, "opus") == 0) out.samplerate = 48000;
    SNDFILE* dst = sf_open(argv[2], SFM_WRITE, &out);
    if (dst == nullptr) { std::fprintf(stderr, "%s\n", sf_strerror(nullptr)); return 1; }
    std::vector<float> block(4096 * in.channels);
    sf_count_t n;
    while ((n = sf_readf_float(src, block.data(), 4096)) > 0) sf_writef_float(dst, block.data(), n);
    sf_close(dst);
    sf_close(src);
}
CPP
g++ -O1 -o "$work/convert" "$work/convert.cpp" -lsndfile

mkdir -p "$work/wav"
"$build/tests/signal-panel" -v --wav "$work/wav" >"$work/panel.txt"
echo "$(md5sum <"$work/panel.txt" | cut -d' ' -f1) signal-panel -v"
(cd "$root/tests/data" && "$decode" ltc-25fps-48k.flac) >"$work/golden.txt"
echo "$(md5sum <"$work/golden.txt" | cut -d' ' -f1) golden ltc-25fps-48k.flac"
"$make_wav" "$work/wav/ten-minutes.wav" 48000 25 600
"$make_wav" "$work/wav/r22050.wav" 22050 30 20
"$make_wav" "$work/wav/r192000.wav" 192000 29.97 20 df
for kind in flac opus mp3; do
    "$work/convert" "$work/wav/r22050.wav" "$work/wav/copy-22050.$kind" "$kind"
    "$work/convert" "$work/wav/r192000.wav" "$work/wav/copy-192000.$kind" "$kind" 2>/dev/null ||
        "$work/convert" "$work/wav/ten-minutes.wav" "$work/wav/copy-48000.$kind" "$kind"
done
cd "$work/wav"
for f in *; do
    for mode in "" --json "--report --json"; do
        # shellcheck disable=SC2086
        sum=$({ "$decode" $mode "$f" 2>&1 || echo "exit $?"; } | md5sum | cut -d' ' -f1)
        echo "$sum $f ${mode:-text}"
    done
done
