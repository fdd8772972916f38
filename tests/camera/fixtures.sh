# Files of a test camera, for the scenarios' setup (run in the camera's root). Setting files are in
# the test platform's own format: "key: value" lines.
codec=usr/local/tolvek/app/conf/codec
masks=usr/local/tolvek/app/conf/data/ruxa

# The OD setting file with its record keys at their defaults (30 fps: interval 4 is allowed).
od_setting_file() {
    printf '%s\n' "flags: 3" "resolution: 2" "interval: 4" "diffImgNum: 15" "scalingMode: 0" \
        >"$codec/od_stream_1.ini"
}

# The OD setting file with scaling on and the low detection resolution.
od_setting_file_scaling() {
    printf '%s\n' "flags: 3" "resolution: 0" "interval: 4" "diffImgNum: 15" "scalingMode: 1" \
        >"$codec/od_stream_1.ini"
}

# The TA, FD and DIS setting files with their record keys at their defaults.
ta_setting_file() {
    printf '%s\n' "dfAlarmMtd: 1" "dfAlarmTime: 100" "gcRegionSens: 50" "gcAreaRate: 30" \
        "gcWaitTime: 10" "gcAlarmShape: 10" "dfThresh: 40" "dfPixelRate: 5" "dfAreaRate: 50" \
        "dfRepeatTh: 5" "dfAlarmShape: 100" >"$codec/ta_stream_1.ini"
}
fd_setting_file() {
    printf '%s\n' "vFlipOn: 0" "deadBandOn: 1" "almMtd: 0" "sizeChkMtd: 0" "minSize: 160" \
        "maxSize: 320" "faceTotal: 32" "threshRatio: 29" "angle: 0" >"$codec/fd_stream_1.ini"
}
dis_setting_file() {
    printf '%s\n' "localmot_det: true" "illumch_det: true" "edge_det: true" "motpow_det: true" \
        "frdiff_det: true" >"$codec/dis_stream_1.ini"
}

# A mask file of a kind: the four-letter code, a 128-byte header whose area size is 16, and a
# data area of 16 bytes.
mask_file() { # NAME CODE
    {
        printf '%s' "$2"
        head -c 76 /dev/zero
        printf '\000\000\000\000\020\000\000\000'
        head -c 40 /dev/zero
        printf '0123456789abcdef'
    } >"$masks/$1"
}
