# Files of a test camera, for the scenarios' setup (run in the camera's root). Setting files are in
# the test platform's own format: "key: value" lines.
codec=usr/local/tolvek/app/conf/codec
masks=usr/local/tolvek/app/conf/data/ruxa

# The OD setting file with its record keys at their defaults (30 fps: interval 4 is allowed).
od_setting_file() {
    printf '%s\n' "flags: 3" "resolution: 2" "interval: 4" "diffImgNum: 15" "scalingMode: 0" \
        >"$codec/od_stream_1.ini"
}
