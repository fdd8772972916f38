// Limits, defaults and names of the analytics settings service.
#ifndef TOLVEK_RUXA_APP_DEFS_H
#define TOLVEK_RUXA_APP_DEFS_H

#include <stdint.h>

namespace tolvek {

// Limits and markers.
constexpr uint32_t OD_INTERVAL_HI = 8;
// getODLimitation tests for exactly this value: the OD_RESH sizes then apply whatever od.res says.
// At RUXA_RES_LOW a 4:3 sensor gets 160 by 120 with scaling on, 40 by 30 otherwise.
constexpr uint32_t OD_SCALINGMODE_ON = 1;
constexpr uint32_t OD_SCALINGMODE_VIEWER_OPEN = 16;
constexpr int32_t OD_ALARMTIMES_MIN = 0;
constexpr int32_t OD_ALARMTIMES_MAX = 300;
constexpr int32_t OD_ALARMPERIOD_VIEWER_NON = -1;
constexpr int32_t OD_DIFFERIMAGE_MIN = 1;
constexpr int32_t OD_DIFFERIMAGE_MAX = 15;
// The _P heights serve the 720p and 1080p sensors: 40 * 9 / 16 is 22.5, cut to 22, where the other
// sensors get 30. getODLimitation casts these sizes to uint16_t, so none may exceed 65535.
constexpr int32_t OD_RESL_MAXSIZEX = 40;
constexpr int32_t OD_RESL_MAXSIZEY = 30;
constexpr int32_t OD_RESL_MAXSIZEY_P = 22;
constexpr int32_t OD_RESM_MAXSIZEX = 80;
constexpr int32_t OD_RESM_MAXSIZEY = 60;
constexpr int32_t OD_RESM_MAXSIZEY_P = 45;
constexpr int32_t OD_RESH_MAXSIZEX = 160;
constexpr int32_t OD_RESH_MAXSIZEY = 120;
constexpr int32_t OD_RESH_MAXSIZEY_P = 90;
// Length of RUXA_MASK_EXT_NAME without its terminating null: 4 for ".dat", where sizeof gives 5.
// Change the two together.
constexpr int32_t RUXA_MASK_EXT_NAME_LEN = 4;
constexpr int32_t TA_PERCENTAGE_MIN = 0;
constexpr int32_t TA_PERCENTAGE_MAX = 100;
constexpr int32_t TA_FRAME_MIN = 0;
constexpr int32_t TA_FRAME_MAX = 300;
constexpr int32_t TA_DETECTLEVEL_MIM = 0;
constexpr int32_t TA_DETECTLEVEL_MAX = 1360;
constexpr int32_t TA_ALARMPERIOD_MIN = 0;
constexpr int32_t TA_ALARMPERIOD_MAX = 300;
constexpr int32_t FD_THRESHOLDRATIO_MIN = 0;
constexpr int32_t FD_THRESHOLDRATIO_MAX = 64;
constexpr int32_t FD_DEADBAND_ON = 1;
constexpr int32_t FD_DEADBAND_OFF = 0;
constexpr int32_t BOOLEAN_VALUE_TRUE = 1;
constexpr int32_t BOOLEAN_VALUE_FALSE = 0;
constexpr int32_t MAX_MASK_FILES = 100;
constexpr int32_t MAX_FOURCC_LEN = 5;
constexpr int32_t MAX_MASKDATA_BUFF_LEN = 1000;
constexpr int32_t DEF_ODFD_MASKVAL = 128;

// Defaults of the setting files.
constexpr int32_t DEF_OD_OUTPUT = 3;
constexpr int32_t DEF_OD_RES = 2;
// Equals the larger minimum of getMinimalAvailableInterval (4 at the high frame rates, 2 at the
// others) and stays under OD_INTERVAL_HI, so getODLimitation accepts it at every frame rate.
constexpr int32_t DEF_OD_INTERVAL = 4;
constexpr int32_t DEF_OD_DIFFIMGNUM = 15;
constexpr int32_t DEF_OD_TARGETBITRATE = 4000000;
constexpr int32_t DEF_OD_NOTIFYDETECTNUM = 1;
constexpr int32_t DEF_OD_NOTIFYCTRL = 0;
constexpr int32_t DEF_OD_DATAMODE = 0;
constexpr int32_t DEF_OD_SCALINGMODE = 0;
constexpr int32_t DEF_OD_DOMAXOBJNUM = 72;
constexpr int32_t DEF_OD_DOSUBTH = 15;
constexpr int32_t DEF_OD_DOMINSIZEX = 2;
constexpr int32_t DEF_OD_DOMINSIZEY = 2;
constexpr int32_t DEF_OD_SOMAXOBJNUM = 72;
constexpr int32_t DEF_OD_SOTHTIME = 10000;
constexpr int32_t DEF_OD_SOMINSIZEX = 2;
constexpr int32_t DEF_OD_SOMINSIZEY = 2;
constexpr int32_t DEF_OD_OBJMINSIZEX = 1;
constexpr int32_t DEF_OD_OBJMINSIZEY = 1;
constexpr int8_t DEF_DIS_LOCALMOT = 1;
constexpr int8_t DEF_DIS_ILLUMCH = 1;
constexpr int8_t DEF_DIS_EDGE = 1;
constexpr int8_t DEF_DIS_MOTPOW = 1;
constexpr int8_t DEF_DIS_FRDIFF = 1;
constexpr int32_t DEF_FD_VFLIP = 0;
constexpr int32_t DEF_FD_BLINDBANDON = 1;
constexpr int32_t DEF_FD_ALARMPD = 0;
constexpr int32_t DEF_FD_ENSIZERES = 0;
// 160 to 320 is the range that all rows of fdSizeLimitTable share: the highest lower limit is 160
// (RES_6M), the lowest upper limit 320 (RES_SVGA, RES_NTSC, RES_PAL). A wider default would fall
// outside some sensor's limits.
constexpr int32_t DEF_FD_MINSIZE = 160;
constexpr int32_t DEF_FD_MAXSIZE = 320;
constexpr int32_t DEF_FD_NUMFACEUPPERLIMITER = 32;
constexpr int32_t DEF_FD_THRESHRATIO = 29;
constexpr int32_t DEF_FD_ANGLE = 0;
constexpr int32_t DEF_FD_TARGETBITRATE = 4000000;
constexpr int32_t DEF_FD_NOTIFYDETECTNUM = 1;
constexpr int32_t DEF_FD_NOTIFYCTRL = 0;
constexpr int32_t DEF_FD_ANGLEMTD = 0;
constexpr int32_t DEF_FD_WINDSWITCH = 1;
// getFdSizeLimitation falls back to these two when the sensor resolution cannot be read or has no
// row; they match the RES_VGA row.
constexpr int32_t DEF_FD_MIN_LIMIT = 40;
constexpr int32_t DEF_FD_MAX_LIMIT = 1280;
constexpr int32_t DEF_TA_ALARMMETHOD = 1;
constexpr int32_t DEF_TA_DEFOCUSALARMTIME = 100;
constexpr int32_t DEF_TA_TARGETBITRATE = 4000000;
constexpr int32_t DEF_TA_NOTIFYDETECTNUM = 1;
constexpr int32_t DEF_TA_NOTIFYCTRL = 0;
constexpr int32_t DEF_TA_GCREGIONSENS = 50;
constexpr int32_t DEF_TA_GCAREARATE = 30;
constexpr int32_t DEF_TA_GCWAITTIME = 10;
constexpr int32_t DEF_TA_GCALARMSHAPE = 10;
constexpr int32_t DEF_TA_DFTHRESH = 40;
constexpr int32_t DEF_TA_DFPIXELRATE = 5;
constexpr int32_t DEF_TA_DFAREARATE = 50;
constexpr int32_t DEF_TA_DFREPEATTH = 5;
constexpr int32_t DEF_TA_DFALARMSHAPE = 100;

// Setting files and their keys in the platform configuration.
constexpr const char DEFAULT_RUXA_OD_SETTING_FILE[] = "od_stream_1.ini";
constexpr const char DEFAULT_RUXA_FD_SETTING_FILE[] = "fd_stream_1.ini";
constexpr const char DEFAULT_RUXA_TA_SETTING_FILE[] = "ta_stream_1.ini";
constexpr const char DEFAULT_RUXA_DIS_SETTING_FILE[] = "dis_stream_1.ini";
constexpr const char RUXA_OD_SETTING_FILE_KEY[] = "custom.ruxa.setting.od";
constexpr const char RUXA_FD_SETTING_FILE_KEY[] = "custom.ruxa.setting.fd";
constexpr const char RUXA_TA_SETTING_FILE_KEY[] = "custom.ruxa.setting.ta";
constexpr const char RUXA_DIS_SETTING_FILE_KEY[] = "custom.ruxa.setting.dis";
constexpr const char CODEC_TYPE_OD[] = "od";
constexpr const char CODEC_TYPE_TA[] = "ta";
constexpr const char CODEC_TYPE_FD[] = "fd";

// Template and setting directories.
constexpr const char DEFAULT_RUXA_TEMPLATE_PATH[] = "/usr/local/tolvek/app/conf/data/ruxa/";
// A directory set here must end in a slash, because genDefParamFile appends the file name
// directly. The template has to carry the same name as the setting file it seeds.
constexpr const char RUXA_TEMPLATE_PATH_KEY[] = "custom.ruxa.template.path";
constexpr const char DEFAULT_RUXA_SETTING_PATH[] = "/usr/local/tolvek/app/conf/codec/";
// The value needs its final slash too: "/a/codec" with "od_stream_1.ini" would become
// "/a/codecod_stream_1.ini". Saves create their temporary file in this directory, so it must be
// writable.
constexpr const char RUXA_SETTING_PATH_KEY[] = "custom.ruxa.setting.path";
// saveFile builds "temp.XXXXXX" from this and first removes leftovers of that pattern from the
// folder, so no lasting file there may be named that way.
constexpr const char PREFIX_TEMP[] = "temp";

// Mask files.
constexpr const char RUXA_MASK_FOLDER[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char RUXA_MASK_EXT_NAME[] = ".dat";
// Read by boot once the engine is up; a missing or empty value leaves the common mask unset.
constexpr const char RUXA_MASKFILE_KEY[] = "persistent.ruxa.maskDataFile";
constexpr const char RUXA_MASKVAL_KEY[] = "persistent.ruxa.maskVal";
// The name that chooses no file of a kind.
constexpr const char RUXA_MASK_NONE[] = "none";

// Boot.
constexpr const char DEFAULT_RUXA_FW_FILE[] = "/mnt/ubifs_fw/ruxafw/ruxafw.bin";
// Consulted only when boot is given no firmware file; if the read fails, DEFAULT_RUXA_FW_FILE
// stays.
constexpr const char RUXA_FW_NAME_KEY[] = "custom.ruxa.fw";
// A readable value replaces the choice by sensor and is used as it stands, without RUXA_CONFIG_DIR
// in front.
constexpr const char RUXA_CONFIG_NAME_KEY[] = "custom.ruxa.config";
// Put before the table's file name, hence the final slash: RES_1080P gives
// "/mnt/ubifs_fw/ruxafw/vabi_1920x1080.dat".
constexpr const char RUXA_CONFIG_DIR[] = "/mnt/ubifs_fw/ruxafw/";

// Serialises the runs of the tool that read, change and write settings.
constexpr const char RUXA_LOCK_FILE[] = "/var/lock/ruxactl.lock";

}  // namespace tolvek

#endif
