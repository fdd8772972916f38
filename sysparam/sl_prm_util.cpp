// Keyword table of the parameters and the text forms of their values.
#include <ctype.h>
#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sl_prm_local.h"

// R: one named code of a parameter. N: the single row of a numeric parameter.
#define R(KEY, CODE, NAME) \
    { SYSL_PRM_PID_##KEY, #KEY, CODE, NAME }
// Keyword and id both come from KEY, so they cannot drift apart. The NULL name together with code
// 0 marks the parameter as numeric: sc_sysl_prm_valueid refuses names for such a row, and
// sc_sysl_prm_valuestring prints the code in hexadecimal instead of searching for a name.
#define N(KEY) \
    { SYSL_PRM_PID_##KEY, #KEY, 0, NULL }

// Rows grouped by id in ascending order; every lookup is a linear scan and the first match wins,
// so the order of the rows of one id matters (code 0 of the port parameters is UNASSIGNED, not
// BIT0).
extern "C" const SYSL_PRM_REFERENCE references[SYSL_PRM_REFERENCE_COUNT] = {
    N(CAM_MODE),
    R(SENS_SYSTEM, 0, "SENSOR_01"),
    R(SENS_SYSTEM, 1, "SENSOR_02"),
    R(SENS_SYSTEM, 2, "SENSOR_03"),
    R(SENS_SYSTEM, 3, "SENSOR_04"),
    R(SENS_SYSTEM, 4, "SENSOR_05"),
    R(SENS_SYSTEM, 5, "SENSOR_06"),
    R(SENS_SYSTEM, 6, "SENSOR_07"),
    R(SENS_SYSTEM, 7, "SENSOR_08"),
    R(SENS_SYSTEM, 8, "SENSOR_09"),
    R(SENS_SYSTEM, 9, "SENSOR_10"),
    R(SENS_SYSTEM, 10, "SENSOR_11"),
    R(SENS_SYSTEM, 11, "SENSOR_12"),
    R(SENS_SYSTEM, 12, "SENSOR_13"),
    R(SENS_SYSTEM, 13, "SENSOR_14"),
    R(SENS_SYSTEM, 16, "SENSOR_15"),
    R(SENS_SYSTEM, 17, "SENSOR_16"),
    R(SENS_SYSTEM, 18, "SENSOR_17"),
    R(SENS_SYSTEM, 32, "BT656_I"),
    R(SENS_SYSTEM, 33, "SMPTE296M"),
    R(SENS_SYSTEM, 34, "SMPTE274M"),
    R(SENS_SYSTEM, 35, "ETC"),
    R(VIDEO_SIZE, 0, "VGA"),
    R(VIDEO_SIZE, 1, "QuadVGA"),
    R(VIDEO_SIZE, 2, "SXGA"),
    R(VIDEO_SIZE, 3, "9VGA"),
    R(VIDEO_SIZE, 4, "QXGA"),
    R(VIDEO_SIZE, 5, "SVGA"),
    R(VIDEO_SIZE, 16, "720p"),
    R(VIDEO_SIZE, 17, "1080p"),
    R(VIDEO_SIZE, 32, "NTSC"),
    R(VIDEO_SIZE, 33, "PAL"),
    R(VIDEO_SIZE, 34, "5M"),
    R(VIDEO_SIZE, 35, "6M"),
    R(SENS_MODE, 0, "NORMAL"),
    R(SENS_MODE, 1, "HIGH"),
    R(SENS_MODE, 2, "WD2_NORMAL"),
    R(SENS_MODE, 3, "WD2_HIGH"),
    R(SENS_MODE, 4, "WD4"),
    R(WDMODE, 0, "WATERGATE"),
    R(WDMODE, 1, "MULTIWD"),
    R(SENS_BIT, 0, "10bit"),
    R(SENS_BIT, 1, "12bit"),
    R(VIDEO_FRAME, 0, "60fps"),
    R(VIDEO_FRAME, 1, "30fps"),
    R(VIDEO_FRAME, 2, "15fps"),
    R(VIDEO_FRAME, 3, "7.5fps"),
    R(VIDEO_FRAME, 4, "3.75fps"),
    R(VIDEO_FRAME, 16, "59.94fps"),
    R(VIDEO_FRAME, 17, "29.97fps"),
    R(VIDEO_FRAME, 18, "14.985fps"),
    R(VIDEO_FRAME, 32, "50fps"),
    R(VIDEO_FRAME, 33, "25fps"),
    R(VIDEO_FRAME, 34, "12.5fps"),
    R(VIDEO_FRAME, 35, "6.25fps"),
    R(VIDEO_FRAME, 36, "3.125fps"),
    R(VIDEO_FRAME, 48, "22.8fps"),
    R(VIDEO_IF, 0, "CMOS"),
    R(VIDEO_IF, 1, "MIPI"),
    R(VIDEO_SYNC, 0, "TRC"),
    R(VIDEO_SYNC, 1, "HV"),
    R(VIDEO_RANGE, 0, "BT601_Y0_255_C0_255"),
    R(VIDEO_RANGE, 1, "BT601_Y16_235_C16_240"),
    R(VIDEO_RANGE, 2, "BT601_Y16_235_C16_240_OC"),
    R(VIDEO_RANGE, 3, "BT601_Y16_254_C1_254_OC"),
    R(VIDEO_RANGE, 4, "BT709_Y0_255_C0_255"),
    R(VIDEO_RANGE, 5, "BT709_Y16_235_C16_240"),
    R(VIDEO_RANGE, 6, "BT709_Y16_235_C16_240_OC"),
    R(VIDEO_RANGE, 7, "BT709_Y16_254_C1_254_OC"),
    R(EVR_TYPE, 0, "SCI"),
    R(EVR_TYPE, 1, "SPI"),
    R(SYSMIRIS, 1, "ON"),
    R(SYSMIRIS, 0, "OFF"),
    N(VRAM_BANDWIDTH),
    R(PLL2_CLK, 0, "216MHz"),
    R(PLL2_CLK, 1, "216.216MHz"),
    R(PLL2_CLK, 2, "148.5MHz"),
    R(PLL2_CLK, 3, "148.352MHz"),
    R(PLL2_CLK, 4, "144MHz"),
    R(PLL2_CLK, 5, "116MHz"),
    R(PLL2_CLK, 6, "75.6MHz"),
    R(PLL2_CLK, 7, "90MHz"),
    R(UART_BAUDRATE, 0, "9600bps"),
    R(UART_BAUDRATE, 1, "14400bps"),
    R(UART_BAUDRATE, 2, "19200bps"),
    R(UART_BAUDRATE, 3, "28800bps"),
    R(UART_BAUDRATE, 4, "38400bps"),
    R(UART_BAUDRATE, 5, "57600bps"),
    R(UART_BAUDRATE, 6, "115200bps"),
    N(SSP_TIMER),
    R(ADDRESS_TILING_SEL, 0, "OFF"),
    R(ADDRESS_TILING_SEL, 1, "TILING1"),
    R(ADDRESS_TILING_SEL, 2, "TILING2"),
    R(ADDRESS_TILING_SEL, 3, "TILING3"),
    N(POSTCAP_A_SOFT),
    N(POSTCAP_B_SOFT),
    N(POSTCAP_A_HARD),
    N(POSTCAP_B_HARD),
    N(POSTCAP_A_SOFT_ROT),
    N(POSTCAP_B_SOFT_ROT),
    N(POSTCAP_A_HARD_ROT),
    N(POSTCAP_B_HARD_ROT),
    N(POSTCAP_C),
    R(MEDIA, 0, "SD-CARD"),
    R(MEDIA, 1, "NAND"),
    R(MEDIA, 2, "UNKNOWN"),
    R(BOOTTYPE, 1, "NORMAL|MBXNOTIFY"),
    R(BOOTTYPE, 2, "NORMAL"),
    R(BOOTTYPE, 3, "DIRECT|MBXNOTIFY"),
    R(BOOTTYPE, 4, "DIRECT"),
    R(BOOTTYPE, 5, "TRIGGER|MBXNOTIFY"),
    R(BOOTTYPE, 6, "TRIGGER"),
    R(RESPONSECODE, 0x80000, "W_VID"),
    R(RESPONSECODE, 0x40000, "W_OSD"),
    R(RESPONSECODE, 0x20000, "W_MASK"),
    R(RESPONSECODE, 0x10000, "E_A_OPEN"),
    R(RESPONSECODE, 0x8000, "E_V_OPEN"),
    R(RESPONSECODE, 0x4000, "E_CAM"),
    R(RESPONSECODE, 0x2000, "E_AUDIO"),
    R(RESPONSECODE, 0x1000, "E_VIDEO"),
    R(RESPONSECODE, 0x800, "E_RM"),
    R(RESPONSECODE, 0x400, "E_DRY"),
    R(RESPONSECODE, 0x200, "E_SPF"),
    R(RESPONSECODE, 0x100, "E_PARAM"),
    R(RESPONSECODE, 16, "MODE_NORMAL"),
    R(RESPONSECODE, 32, "MODE_DIRECT"),
    R(RESPONSECODE, 64, "MODE_TRIGGER"),
    R(RESPONSECODE, 8, "CAM_INIT"),
    R(RESPONSECODE, 4, "VID_BOOT"),
    R(RESPONSECODE, 2, "RM_INIT"),
    R(RESPONSECODE, 1, "OS_INIT"),
    R(RESPONSECODE, 0, "PRE_INIT"),
    R(ENABLE_ROTATION, 0, "DISABLE"),
    R(ENABLE_ROTATION, 1, "ENABLE"),
    N(ASSERTINFO),
    N(VERSION),
    R(DDR1_SIZE, 0, "NONE"),
    R(DDR1_SIZE, 16, "128MB"),
    R(DDR1_SIZE, 17, "256MB"),
    R(DDR0_SIZE, 16, "128MB"),
    R(DDR0_SIZE, 17, "256MB"),
    R(DDR0_PROTECT, 1, "ON"),
    R(DDR0_PROTECT, 2, "OFF"),
    N(LINUX_ADR),
    R(LINUX_SIZE, 0, "NONE"),
    R(LINUX_SIZE, 1, "4KB"),
    R(LINUX_SIZE, 2, "8KB"),
    R(LINUX_SIZE, 3, "16KB"),
    R(LINUX_SIZE, 4, "32KB"),
    R(LINUX_SIZE, 5, "64KB"),
    R(LINUX_SIZE, 6, "128KB"),
    R(LINUX_SIZE, 7, "256KB"),
    R(LINUX_SIZE, 8, "512KB"),
    R(LINUX_SIZE, 9, "1MB"),
    R(LINUX_SIZE, 10, "2MB"),
    R(LINUX_SIZE, 11, "4MB"),
    R(LINUX_SIZE, 12, "8MB"),
    R(LINUX_SIZE, 13, "16MB"),
    R(LINUX_SIZE, 14, "32MB"),
    R(LINUX_SIZE, 15, "64MB"),
    R(LINUX_SIZE, 16, "128MB"),
    R(LINUX_SIZE, 17, "256MB"),
    R(LINUX_SIZE, 18, "512MB"),
    R(LINUX_SIZE, 19, "1GB"),
    R(LINUX_SIZE, 20, "2GB"),
    R(LINUX_SIZE, 21, "4GB"),
    R(LOG, 1, "ON"),
    R(LOG, 0, "OFF"),
    R(TRACE, 2, "ON"),
    R(TRACE, 0, "OFF"),
    N(LOG_ADR),
    N(LOG_SIZE),
    N(TRACE_ADR),
    N(TRACE_SIZE),
    R(UART_SSP_SEL, 1, "UART0"),
    R(UART_SSP_SEL, 16, "SSP1"),
    R(UART_SSP_SEL, 255, "NOUSE"),
    R(DEBUG_GPIO, 1, "ON"),
    R(DEBUG_GPIO, 0, "OFF"),
    R(CAM_SIOBUSY, 0, "UNASSIGNED"),
    R(CAM_SIOBUSY, 16, "GPIOA"),
    R(CAM_SIOBUSY, 32, "GPIOB"),
    R(CAM_SIOBUSY, 48, "GPIOC"),
    R(CAM_SIOBUSY, 64, "GPIOE"),
    R(CAM_SIOBUSY, 0, "BIT0"),
    R(CAM_SIOBUSY, 1, "BIT1"),
    R(CAM_SIOBUSY, 2, "BIT2"),
    R(CAM_SIOBUSY, 3, "BIT3"),
    R(CAM_SIOBUSY, 4, "BIT4"),
    R(CAM_SIOBUSY, 5, "BIT5"),
    R(CAM_SIOBUSY, 6, "BIT6"),
    R(CAM_SIOBUSY, 7, "BIT7"),
    R(CAM_DAYNIGHT, 0, "UNASSIGNED"),
    R(CAM_DAYNIGHT, 16, "GPIOA"),
    R(CAM_DAYNIGHT, 32, "GPIOB"),
    R(CAM_DAYNIGHT, 48, "GPIOC"),
    R(CAM_DAYNIGHT, 64, "GPIOE"),
    R(CAM_DAYNIGHT, 0, "BIT0"),
    R(CAM_DAYNIGHT, 1, "BIT1"),
    R(CAM_DAYNIGHT, 2, "BIT2"),
    R(CAM_DAYNIGHT, 3, "BIT3"),
    R(CAM_DAYNIGHT, 4, "BIT4"),
    R(CAM_DAYNIGHT, 5, "BIT5"),
    R(CAM_DAYNIGHT, 6, "BIT6"),
    R(CAM_DAYNIGHT, 7, "BIT7"),
    R(CAM_SSP, 128, "SPH"),
    R(CAM_SSP, 64, "SPO"),
    R(CAM_SSP, 0, "MSPIF"),
    R(CAM_SSP, 16, "TISF"),
    R(CAM_SSP, 32, "NMF"),
    R(VIDEO_TRIGGER, 0, "UNASSIGNED"),
    R(VIDEO_TRIGGER, 16, "GPIOA"),
    R(VIDEO_TRIGGER, 32, "GPIOB"),
    R(VIDEO_TRIGGER, 48, "GPIOC"),
    R(VIDEO_TRIGGER, 64, "GPIOE"),
    R(VIDEO_TRIGGER, 0, "BIT0"),
    R(VIDEO_TRIGGER, 1, "BIT1"),
    R(VIDEO_TRIGGER, 2, "BIT2"),
    R(VIDEO_TRIGGER, 3, "BIT3"),
    R(VIDEO_TRIGGER, 4, "BIT4"),
    R(VIDEO_TRIGGER, 5, "BIT5"),
    R(VIDEO_TRIGGER, 6, "BIT6"),
    R(VIDEO_TRIGGER, 7, "BIT7"),
    R(VOUT_FORMAT, 1, "720x486@59.94i_ITU-R"),
    R(VOUT_FORMAT, 2, "720x486@59.94i_CEA-861-E"),
    R(VOUT_FORMAT, 3, "720x576@50i_ITU-R"),
    R(VOUT_FORMAT, 4, "720x576@50i_CEA-861-E"),
    R(VOUT_FORMAT, 7, "720x480@59.94i_ITU-R"),
    R(VOUT_FORMAT, 8, "720x480@59.94i_CEA-861-E"),
    R(VOUT_FORMAT, 11, "720x480@59.94p_ITU-R"),
    R(VOUT_FORMAT, 12, "720x480@59.94p_CEA-861-E"),
    R(VOUT_FORMAT, 13, "720x576@50p_ITU-R"),
    R(VOUT_FORMAT, 14, "720x576@50p_CEA-861-E"),
    R(VOUT_FORMAT, 15, "720x486@59.94i_ITU-R_10:11"),
    R(VOUT_FORMAT, 16, "720x486@59.94i_CEA-861-E_10:11"),
    R(VOUT_FORMAT, 19, "720x480@59.94i_ITU-R_10:11"),
    R(VOUT_FORMAT, 20, "720x480@59.94i_CEA-861-E_10:11"),
    R(VOUT_FORMAT, 21, "720x576@50i_ITU-R_59:54"),
    R(VOUT_FORMAT, 22, "720x576@50i_CEA-861-E_59:54"),
    R(VOUT_FORMAT, 23, "720x576@50i_ITU-R_12:11"),
    R(VOUT_FORMAT, 24, "720x576@50i_CEA-861-E_12:11"),
    R(VOUT_FORMAT, 33, "1280x720@60p_SMPTE"),
    R(VOUT_FORMAT, 34, "1280x720@60p_CEA-861-E"),
    R(VOUT_FORMAT, 35, "1280x720@59.94p_SMPTE"),
    R(VOUT_FORMAT, 36, "1280x720@59.94p_CEA-861-E"),
    R(VOUT_FORMAT, 37, "1280x720@30p_SMPTE"),
    R(VOUT_FORMAT, 38, "1280x720@30p_CEA-861-E"),
    R(VOUT_FORMAT, 39, "1280x720@29.97p_SMPTE"),
    R(VOUT_FORMAT, 40, "1280x720@29.97p_CEA-861-E"),
    R(VOUT_FORMAT, 41, "1280x720@50p_SMPTE"),
    R(VOUT_FORMAT, 42, "1280x720@50p_CEA-861-E"),
    R(VOUT_FORMAT, 43, "1280x720@25p_SMPTE"),
    R(VOUT_FORMAT, 44, "1280x720@25p_CEA-861-E"),
    R(VOUT_FORMAT, 49, "1280x720@60p_SMPTE_Crop_Full"),
    R(VOUT_FORMAT, 50, "1280x720@60p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 51, "1280x720@59.94p_SMPTE_Crop_Full"),
    R(VOUT_FORMAT, 52, "1280x720@59.94p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 53, "1280x720@30p_SMPTE_Crop_Full"),
    R(VOUT_FORMAT, 54, "1280x720@30p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 55, "1280x720@29.97p_SMPTE_Crop_Full"),
    R(VOUT_FORMAT, 56, "1280x720@29.97p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 57, "1280x720@50p_SMPTE_Crop_Full"),
    R(VOUT_FORMAT, 58, "1280x720@50p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 59, "1280x720@25p_SMPTE_Crop_Full"),
    R(VOUT_FORMAT, 60, "1280x720@25p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 65, "1920x1080@60p_ITU-R"),
    R(VOUT_FORMAT, 66, "1920x1080@60p_CEA-861-E"),
    R(VOUT_FORMAT, 67, "1920x1080@59.94p_ITU-R"),
    R(VOUT_FORMAT, 68, "1920x1080@59.94p_CEA-861-E"),
    R(VOUT_FORMAT, 69, "1920x1080@30p_ITU-R"),
    R(VOUT_FORMAT, 70, "1920x1080@30p_CEA-861-E"),
    R(VOUT_FORMAT, 71, "1920x1080@29.97p_ITU-R"),
    R(VOUT_FORMAT, 72, "1920x1080@29.97p_CEA-861-E"),
    R(VOUT_FORMAT, 73, "1920x1080@50p_ITU-R"),
    R(VOUT_FORMAT, 74, "1920x1080@50p_CEA-861-E"),
    R(VOUT_FORMAT, 75, "1920x1080@25p_ITU-R"),
    R(VOUT_FORMAT, 76, "1920x1080@25p_CEA-861-E"),
    R(VOUT_FORMAT, 77, "1920x1080@60i_ITU-R"),
    R(VOUT_FORMAT, 78, "1920x1080@60i_CEA-861-E"),
    R(VOUT_FORMAT, 79, "1920x1080@59.94i_ITU-R"),
    R(VOUT_FORMAT, 80, "1920x1080@59.94i_CEA-861-E"),
    R(VOUT_FORMAT, 81, "1920x1080@50i_ITU-R"),
    R(VOUT_FORMAT, 82, "1920x1080@50i_CEA-861-E"),
    R(VOUT_FORMAT, 97, "1920x1080@60p_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 98, "1920x1080@60p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 99, "1920x1080@59.94p_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 100, "1920x1080@59.94p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 101, "1920x1080@30p_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 102, "1920x1080@30p_CEA-861-E"),
    R(VOUT_FORMAT, 103, "1920x1080@29.97p_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 104, "1920x1080@29.97p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 105, "1920x1080@50p_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 106, "1920x1080@50p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 107, "1920x1080@25p_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 108, "1920x1080@25p_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 109, "1920x1080@60i_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 110, "1920x1080@60i_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 111, "1920x1080@59.94i_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 112, "1920x1080@59.94i_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 113, "1920x1080@50i_ITU-R_Crop_Full"),
    R(VOUT_FORMAT, 114, "1920x1080@50i_CEA-861-E_Crop_Full"),
    R(VOUT_FORMAT, 129, "720x486@59.94i_ITU-R_Full"),
    R(VOUT_FORMAT, 130, "720x486@59.94i_CEA-861-E_Full"),
    R(VOUT_FORMAT, 131, "720x576@50i_ITU-R_Full"),
    R(VOUT_FORMAT, 132, "720x576@50i_CEA-861-E_Full"),
    R(VOUT_FORMAT, 135, "720x480@59.94i_ITU-R_Full"),
    R(VOUT_FORMAT, 136, "720x480@59.94i_CEA-861-E_Full"),
    R(VOUT_FORMAT, 139, "720x480@59.94p_ITU-R_Full"),
    R(VOUT_FORMAT, 140, "720x480@59.94p_CEA-861-E_Full"),
    R(VOUT_FORMAT, 141, "720x576@50p_ITU-R_Full"),
    R(VOUT_FORMAT, 142, "720x576@50p_CEA-861-E_Full"),
    R(VOUT_MUTE, 1, "ON"),
    R(VOUT_MUTE, 0, "OFF"),
    R(VOUT_THREAD, 0, "EZoom/Mask/OSD0"),
    R(VOUT_THREAD, 1, "EZoom/Mask/OSD1"),
    R(VOUT_THREAD, 2, "EZoom/Mask/OSD2"),
    R(VOUT_THREAD, 3, "EZoom/Mask/OSD3"),
    R(VOUT_THREAD, 4, "Raw"),
    R(VOUT_THREAD, 5, "SubDS"),
    R(VOUT_STABI, 1, "ON"),
    R(VOUT_STABI, 0, "OFF"),
    N(MUTE_COLOR),
    R(VOUT_CLOCK, 0, "FORWARD"),
    R(VOUT_CLOCK, 1, "BACKWARD"),
    R(VOUT_ASPECT, 0, "1:1"),
    R(VOUT_ASPECT, 1, "RSV1"),
    R(VOUT_ASPECT, 2, "RSV2"),
    R(VOUT_ASPECT, 3, "RSV3"),
    R(VOUT_ASPECT, 4, "RSV4"),
    R(VIDEO_VOUT_COLOR, 0, "THRU"),
    R(VIDEO_VOUT_COLOR, 1, "AUTO_1"),
    R(VIDEO_VOUT_COLOR, 2, "AUTO_2"),
    R(VIDEO_VOUT_COLOR, 3, "AUTO_3"),
    R(STARTUP_OSD, 1, "ON"),
    R(STARTUP_OSD, 0, "OFF"),
    R(STARTUP_MASK, 2, "ON"),
    R(STARTUP_MASK, 0, "OFF"),
    R(STARTUP_VIDEO_OTHER, 4, "PROGRESSIVE"),
    R(STARTUP_VIDEO_OTHER, 0, "INTERLACE"),
    N(PALETTE_ADR),
    N(OSD_ADR),
    N(MASK_ADR),
    R(VIDEO_INVERT, 0, "UPRIGHT"),
    R(VIDEO_INVERT, 1, "Y-AXIS_INVERSION"),
    R(VIDEO_INVERT, 2, "X-AXIS_INVERSION"),
    R(VIDEO_INVERT, 3, "UPSIDE_DOWN"),
    R(VIDEO_COLOR, 0, "THRU"),
    R(VIDEO_COLOR, 1, "BT601_FULL"),
    R(VIDEO_COLOR, 2, "BT601_LIMITED_SCL"),
    R(VIDEO_COLOR, 3, "BT601_LIMITED_CLIP1"),
    R(VIDEO_COLOR, 4, "BT601_LIMITED_CLIP2"),
    R(VIDEO_COLOR, 5, "BT709_FULL"),
    R(VIDEO_COLOR, 6, "BT709_LIMITED_SCL"),
    R(VIDEO_COLOR, 7, "BT709_LIMITED_CLIP1"),
    R(VIDEO_COLOR, 8, "BT709_LIMITED_CLIP2"),
    R(STABI_MIN_FACTOR, 0x1200, "1.125"),
    R(STABI_MIN_FACTOR, 0x1100, "1.0625"),
    R(STABI_MIN_FACTOR, 0x1080, "1.03125"),
    R(AUDIO, 1, "ON"),
    R(AUDIO, 0, "OFF"),
    R(I2S_MODE, 1, "MASTER"),
    R(I2S_MODE, 2, "SLAVE"),
    R(I2S_FORMAT, 1, "LEFT_JUSTIFIED"),
    R(I2S_FORMAT, 2, "RIGHT_JUSTIFIED"),
    R(I2S_FORMAT, 3, "I2S_JUSTIFIED"),
    R(I2S_BCK, 1, "32fs"),
    R(I2S_BCK, 2, "64fs"),
    N(RAWIMG0_ADR),
    N(RAWIMG0_SIZE),
    N(RAWIMG1_ADR),
    N(RAWIMG1_SIZE),
    N(RAWIMG2_ADR),
    N(RAWIMG2_SIZE),
    N(RAWIMG3_ADR),
    N(RAWIMG3_SIZE),
    N(SUBDS0_ADR),
    N(SUBDS0_SIZE),
    N(SUBDS1_ADR),
    N(SUBDS1_SIZE),
    N(SUBDS2_ADR),
    N(SUBDS2_SIZE),
    N(SUBDS3_ADR),
    N(SUBDS3_SIZE),
    N(THREAD0_PICT0_ADR),
    N(THREAD0_PICT0_SIZE),
    N(THREAD0_PICT1_ADR),
    N(THREAD0_PICT1_SIZE),
    N(THREAD0_PICT2_ADR),
    N(THREAD0_PICT2_SIZE),
    N(THREAD0_PICT3_ADR),
    N(THREAD0_PICT3_SIZE),
    N(THREAD1_PICT0_ADR),
    N(THREAD1_PICT0_SIZE),
    N(THREAD1_PICT1_ADR),
    N(THREAD1_PICT1_SIZE),
    N(THREAD1_PICT2_ADR),
    N(THREAD1_PICT2_SIZE),
    N(THREAD1_PICT3_ADR),
    N(THREAD1_PICT3_SIZE),
    N(THREAD2_PICT0_ADR),
    N(THREAD2_PICT0_SIZE),
    N(THREAD2_PICT1_ADR),
    N(THREAD2_PICT1_SIZE),
    N(THREAD2_PICT2_ADR),
    N(THREAD2_PICT2_SIZE),
    N(THREAD2_PICT3_ADR),
    N(THREAD2_PICT3_SIZE),
    N(THREAD3_PICT0_ADR),
    N(THREAD3_PICT0_SIZE),
    N(THREAD3_PICT1_ADR),
    N(THREAD3_PICT1_SIZE),
    N(THREAD3_PICT2_ADR),
    N(THREAD3_PICT2_SIZE),
    N(THREAD3_PICT3_ADR),
    N(THREAD3_PICT3_SIZE),
    N(CAMIPC_ADR),
    N(CAMIPC_SIZE),
    N(WD3DNR_ADR),
    N(WD3DNR_SIZE),
    N(ARTD_ADR),
    N(ARTD_SIZE),
    N(STABIINFO_ADR),
    N(STABIINFO_SIZE),
    N(CAMINFO_ADR),
    N(CAMINFO_SIZE),
    N(CPU3_BOOT_TIMEOUT),
};

#undef R
#undef N

// Static storage starts zeroed, so the text is empty until something is parsed. In this unit
// noteParsed does the writing, which keeps the terminator in place however long the input is.
char last_parse_error[SYSL_PRM_LAST_ERROR_SIZE];
// The extern declaration in sl_prm_local.h is what gives this constant external linkage; in C++ a
// const object without one would stay private to this unit.
const char sysparam_invalid[] = "INVALID";

namespace {

// Ample for the texts built from the table: the longest is a RESPONSECODE with its seven named
// state bits and three warning bits set, 80 characters of names plus 9 separators, so 89. A longer
// one would be cut, not overrun the buffer.
constexpr size_t kTextBufferSize = 256;
// Highest valid id, held unsigned so that one comparison in sc_sysl_prm_get_string rejects both
// negative and too large ids.
constexpr uint32_t kLastPid = SYSL_PRM_PID_COREFW_END;

// Copies at most size - 1 bytes and always terminates. size must be at least 1, since size - 1
// would wrap for 0, and src must not overlap dest because memcpy does the copying. With a size of
// 1024, a text of 2000 characters keeps its first 1023 and gets its terminator at index 1023.
void copyTruncated(char* dest, size_t size, const char* src) {
    size_t n = strlen(src);
    if (n >= size) {
        n = size - 1;
    }
    memcpy(dest, src, n);
    dest[n] = '\0';
}

// Replaces the text that sc_sysl_prm_last_error returns. The copy matters because callers pass
// pieces of their own buffers, which may be gone or changed by the time the message is read.
void noteParsed(const char* text) {
    copyTruncated(last_parse_error, sizeof last_parse_error, text);
}

// Appends to a fixed buffer, cutting at its last byte.
class Appender {
  public:
    // The buffer is borrowed and must hold at least one byte, as the terminator is written at
    // once. The text stays in the buffer after the Appender is gone, which lets the render
    // functions return buf itself.
    Appender(char* buf, size_t size) : mBuf(buf), mSize(size) { mBuf[0] = '\0'; }
    void add(const char* text) {
        size_t n = strlen(text);
        // mLen never exceeds mSize - 1, so this subtraction cannot wrap. Once the buffer is full,
        // room is 0 and further text is dropped without any report to the caller.
        size_t room = mSize - 1 - mLen;
        if (n > room) {
            n = room;
        }
        memcpy(mBuf + mLen, text, n);
        mLen += n;
        mBuf[mLen] = '\0';
    }
    // Lets a caller put a separator before every name but the first, without keeping a flag of its
    // own.
    bool empty() const { return mLen == 0; }

  private:
    char* mBuf;
    size_t mSize;
    // Length of the text so far, without its terminator; also the offset at which the next piece
    // goes.
    size_t mLen = 0;
};

// A whole text as an unsigned 32-bit number: "0x" hexadecimal, leading "0" octal, else decimal,
// after optional leading blanks as the C conversion skips them. The empty text is 0. A sign or a
// number past 32 bits make it a non-number rather than a different number.
bool parseNumber(const char* text, uint32_t* value) {
    // Only a truly empty text counts as 0. A text of blanks alone gets past this test, has its
    // blanks skipped below, and is then refused because no digit follows.
    if (text[0] == '\0') {
        *value = 0;
        return true;
    }
    // The blanks are skipped here rather than left to strtoull, so that the next test sees the
    // first significant character. The cast keeps bytes above 127 from reaching isspace as
    // negative values, which it does not accept.
    while (isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    // strtoull would accept a sign and negate the result in unsigned arithmetic, turning a
    // negative text into some large or even small positive number. Demanding a digit first rules
    // that out, and sends texts that start with a letter straight to the name lookup.
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    unsigned long long n = strtoull(text, &end, 0);
    // The whole text has to be consumed. That is how value names starting with a digit survive:
    // for "720p" the conversion stops at "p", and for "1.125" at the point, so both go on to the
    // table. "08" is refused too, because 8 is not an octal digit. On refusal *value is left
    // untouched, which the piece parsers rely on.
    if (errno != 0 || *end != '\0' || n > UINT32_MAX) {
        return false;
    }
    *value = static_cast<uint32_t>(n);
    return true;
}

// Splits text in place at sep, skipping empty pieces; null when no piece is left.
char* nextPiece(char** cursor, char sep) {
    // Overwrites separators with terminators, so the text must be writable and is no longer whole
    // afterwards. For "GPIOB_BIT3" the first call returns "GPIOB" and moves the cursor to "BIT3",
    // the second returns "BIT3" and leaves the cursor on the final terminator, and the third
    // returns null.
    char* p = *cursor;
    while (*p == sep) {
        ++p;
    }
    // The cursor stays on the terminator, never beyond it, so further calls keep returning null.
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* end = strchr(p, sep);
    if (end != nullptr) {
        *end = '\0';
        *cursor = end + 1;
    } else {
        *cursor = p + strlen(p);
    }
    return p;
}

// A substring test used to sort a piece into a group before it is looked up. It may match more
// than the real names, as with "GPIOZ", but the exact comparison in sc_sysl_prm_valueid still
// refuses those.
bool contains(const char* text, const char* part) {
    return strstr(text, part) != nullptr;
}

// Marks the pair unusable and hands back the code, so a failing path can end in one return
// statement. Only the id is reset; value may still hold bits of the pieces accepted before the
// failure, so callers must look at the result or the id first.
int failPair(SYSL_PRM_RECORDPAIR* pair, int code) {
    pair->pid = SYSL_PRM_PID_INVALID;
    return code;
}

// Port and bit codes: "GPIOB_BIT3" is 0x23, in either order; one port and one bit at most.
int parsePortBit(SYSL_PRM_PID pid, char* text, SYSL_PRM_RECORDPAIR* pair) {
    // Seen flags are needed because the accumulated value cannot tell: UNASSIGNED and BIT0 both
    // have code 0 and leave no trace in it.
    bool portSeen = false;
    bool bitSeen = false;
    bool any = false;
    char* cursor = text;
    while (char* piece = nextPiece(&cursor, '_')) {
        any = true;
        bool isPort = contains(piece, "GPIO") || contains(piece, "UNASSIGNED");
        bool isBit = contains(piece, "BIT");
        // Checked before the lookup, so "GPIOA_GPIOZ" reports the conflict and not the unknown
        // name. The last error text is not narrowed to a piece here; it stays the whole text that
        // sc_sysl_prm_get_recordpair noted.
        if ((isPort && portSeen) || (isBit && bitSeen)) {
            return failPair(pair, SYSL_PRM_E_EXCLUSIVE);
        }
        portSeen = portSeen || isPort;
        bitSeen = bitSeen || isBit;
        uint32_t code = 0;
        // Looked up under the caller's id, since each port parameter has its own rows. The table's
        // names for these ids contain no "_", so splitting at that character cannot break one.
        int rc = sc_sysl_prm_valueid(pid, piece, &code);
        if (rc != SYSL_PRM_OK) {
            noteParsed(piece);
            return failPair(pair, rc);
        }
        // Port codes use the high four bits and bit codes the low ones, so OR joins them in either
        // order: 0x20 for GPIOB with 3 for BIT3 gives 0x23. It needs pair->value to be 0 on entry,
        // which sc_sysl_prm_get_recordpair provides. A port alone leaves the bit at 0.
        pair->value |= code;
    }
    // Only separators, such as "__", give no piece at all and are refused rather than stored as 0.
    return any ? SYSL_PRM_OK : failPair(pair, SYSL_PRM_E_KEYWORD);
}

// Flags of the SSP interface: "SPH|SPO|TISF"; one of MSPIF, TISF and NMF at most.
int parseSspFlags(SYSL_PRM_PID pid, char* text, SYSL_PRM_RECORDPAIR* pair) {
    // Tracks the mode names by sight, because MSPIF has code 0: "MSPIF|TISF" would otherwise pass
    // and quietly store TISF.
    bool modeSeen = false;
    bool any = false;
    char* cursor = text;
    while (char* piece = nextPiece(&cursor, '|')) {
        any = true;
        bool isMode = contains(piece, "MSPIF") || contains(piece, "TISF") || contains(piece, "NMF");
        // Only the modes exclude each other. SPH and SPO may be combined with one another and with
        // a mode, and repeating one of them is harmless since OR changes nothing the second time.
        if (isMode && modeSeen) {
            return failPair(pair, SYSL_PRM_E_EXCLUSIVE);
        }
        modeSeen = modeSeen || isMode;
        uint32_t code = 0;
        int rc = sc_sysl_prm_valueid(pid, piece, &code);
        if (rc != SYSL_PRM_OK) {
            noteParsed(piece);
            return failPair(pair, rc);
        }
        // "SPH|SPO|TISF" builds 0x80, then 0xC0, then 0xD0. Naming no mode leaves the mode bits at
        // 0, the same value as naming MSPIF.
        pair->value |= code;
    }
    return any ? SYSL_PRM_OK : failPair(pair, SYSL_PRM_E_KEYWORD);
}

// RESPONSECODE: an error word (upper 12 bits set) shows its error bits 8 to 16, any other word
// its state bits 0 to 7 and warning bits 17 to 19, names joined by "|".
const char* renderResponseCode(uint32_t value, char* buf, size_t size) {
    // Zero has a name of its own, PRE_INIT, but no bit for the loop below to find, so it is
    // answered first.
    if (value == 0) {
        return sc_sysl_prm_valuestring(SYSL_PRM_PID_RESPONSECODE, 0);
    }
    // The two groups are never mixed: 0xFFF04000 is an error word and shows E_CAM, while
    // 0x00004000 lacks the upper bits, has its error bit masked away and gives an empty text.
    uint32_t shown =
        (value & 0xFFF00000u) == 0xFFF00000u ? (value & 0x0001FF00u) : (value & 0x000E00FFu);
    Appender out(buf, size);
    // Names come out from the lowest bit up, whatever the row order of the table: 0x13 has bits 0,
    // 1 and 4 and becomes "OS_INIT|RM_INIT|MODE_NORMAL".
    for (unsigned bit = 0; bit < 32; ++bit) {
        uint32_t mask = 1u << bit;
        if ((shown & mask) == 0) {
            continue;
        }
        const char* name = sc_sysl_prm_valuestring(SYSL_PRM_PID_RESPONSECODE, mask);
        // A bit without a row, such as bit 7, is skipped before the separator is added, so no
        // stray "|" appears.
        if (name[0] == '\0') {
            continue;
        }
        if (!out.empty()) {
            out.add("|");
        }
        out.add(name);
    }
    return buf;
}

// Port and bit: "GPIOB_BIT3"; an unnamed port or a bit past 7 leaves its half empty.
const char* renderPortBit(SYSL_PRM_PID pid, uint32_t value, char* buf, size_t size) {
    // Only the low eight bits of the value are shown. 0x23 gives GPIOB and BIT3; 0 gives
    // "UNASSIGNED_BIT0", which parsePortBit turns back into 0.
    Appender out(buf, size);
    // The name is copied into buf at once, so the next sc_sysl_prm_valuestring call cannot disturb
    // it.
    out.add(sc_sysl_prm_valuestring(pid, value & 0xF0u));
    out.add("_");
    uint32_t bit = value & 0x0Fu;
    // Code 0 first names the port (UNASSIGNED); bit 0 has its own name.
    out.add(bit == 0 ? "BIT0" : sc_sysl_prm_valuestring(pid, bit));
    return buf;
}

// SSP flags: SPH and SPO each followed by "|" when set, then the interface mode.
const char* renderSspFlags(uint32_t value, char* buf, size_t size) {
    Appender out(buf, size);
    const uint32_t flags[] = {0x80u, 0x40u};
    for (uint32_t flag : flags) {
        const char* name = sc_sysl_prm_valuestring(SYSL_PRM_PID_CAM_SSP, value & flag);
        // A clear flag makes the lookup ask for code 0, whose name is MSPIF, so that name here
        // means "not set". The test depends on the code 0 row of CAM_SSP keeping this name. For
        // 0x90, SPH is added, SPO is skipped, and the mode 0x10 completes "SPH|TISF".
        if (strcmp(name, "MSPIF") != 0) {
            out.add(name);
            out.add("|");
        }
    }
    // Here code 0 really is a mode, so a value of 0 shows as "MSPIF". The mode 0x30 has no row and
    // adds nothing, which leaves the text ending in "|" if a flag was set.
    out.add(sc_sysl_prm_valuestring(SYSL_PRM_PID_CAM_SSP, value & 0x30u));
    return buf;
}

}  // namespace

// Hands out the live buffer, not a copy: the next parse changes the text the caller is holding, so
// it should be used or copied first.
extern "C" const char* sc_sysl_prm_last_error(void) {
    return last_parse_error;
}

extern "C" const char* sc_sysl_prm_keystring(SYSL_PRM_PID pid) {
    for (const SYSL_PRM_REFERENCE& row : references) {
        // Any row of the id would do, as they share one keyword; the first is returned. The
        // pointer refers to constant table data and stays valid for the whole run.
        if (row.pid == pid) {
            return row.keyword;
        }
    }
    return sysparam_invalid;
}

extern "C" int sc_sysl_prm_valueid(SYSL_PRM_PID pid, const char* name, uint32_t* value) {
    // A null argument aborts the process instead of returning a code. sc_sysl_prm_get_recordpair
    // checks its own arguments first and so never triggers this.
    NSP_REQUIRE(name != nullptr);
    NSP_REQUIRE(value != nullptr);
    for (const SYSL_PRM_REFERENCE& row : references) {
        if (row.pid != pid) {
            continue;
        }
        // Returns without noting the name, so the last error text stays what it was. When called
        // from sc_sysl_prm_get_recordpair, that is the full value text.
        if (row.name == nullptr) {
            return SYSL_PRM_E_KEYWORD;  // a numeric parameter has no names
        }
        // Exact and case-sensitive. The id has to match as well because names repeat between
        // parameters with different codes: "ON" is 1 for LOG but 2 for TRACE.
        if (strcmp(row.name, name) == 0) {
            *value = row.value;
            return SYSL_PRM_OK;
        }
    }
    // Reached for an unknown name and also for an id that has no rows. *value is left as it was.
    noteParsed(name);
    return SYSL_PRM_E_KEYWORD;
}

extern "C" const char* sc_sysl_prm_valuestring(SYSL_PRM_PID pid, uint32_t code) {
    // The hexadecimal form of a numeric value, or the empty text.
    static char static_buffer[kTextBufferSize];
    // Cleared on every call, so the fall-through return is an empty text and not the number of an
    // earlier call. A hexadecimal or empty result is overwritten by the next call, while a
    // returned name points into the table and lasts.
    static_buffer[0] = '\0';
    for (const SYSL_PRM_REFERENCE& row : references) {
        if (row.pid != pid) {
            continue;
        }
        // A numeric parameter's single row matches any code, so the number itself becomes the
        // text: 32 gives "0x00000020".
        if (row.name == nullptr && row.value == 0) {
            snprintf(static_buffer, sizeof static_buffer, "0x%08" PRIX32, code);
            return static_buffer;
        }
        if (row.value == code) {
            return row.name;
        }
    }
    return static_buffer;
}

extern "C" const char* sc_sysl_prm_get_string(SYSL_PRM_PID pid, uint32_t value) {
    // Composite texts are built here; cut at its last byte.
    static char static_buffer[kTextBufferSize];
    // INVALID is -1, which becomes 0xFFFFFFFF as unsigned and fails this test along with ids above
    // 128.
    if (static_cast<uint32_t>(pid) > kLastPid) {
        return sysparam_invalid;
    }
    // The render functions get this function's own buffer, separate from the one in
    // sc_sysl_prm_valuestring, because they call that function while building and copy its result
    // across. Composite texts last until the next composite call.
    switch (pid) {
        case SYSL_PRM_PID_RESPONSECODE:
            return renderResponseCode(value, static_buffer, sizeof static_buffer);
        case SYSL_PRM_PID_CAM_SIOBUSY:
        case SYSL_PRM_PID_CAM_DAYNIGHT:
        case SYSL_PRM_PID_VIDEO_TRIGGER:
            return renderPortBit(pid, value, static_buffer, sizeof static_buffer);
        case SYSL_PRM_PID_CAM_SSP:
            return renderSspFlags(value, static_buffer, sizeof static_buffer);
        default:
            return sc_sysl_prm_valuestring(pid, value);
    }
}

extern "C" int sc_sysl_prm_get_recordpair(const char* key, char* text, SYSL_PRM_RECORDPAIR* pair) {
    if (key == nullptr || text == nullptr || pair == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    const SYSL_PRM_REFERENCE* found = nullptr;
    for (const SYSL_PRM_REFERENCE& row : references) {
        // Compares keywords exactly, case included. The first match is enough, since rows with one
        // keyword carry the same id.
        if (strcmp(row.keyword, key) == 0) {
            found = &row;
            break;
        }
    }
    if (found == nullptr) {
        noteParsed(key);
        return failPair(pair, SYSL_PRM_E_KEYWORD);
    }
    pair->pid = found->pid;
    // Must be zero before the piece parsers run, as they add their codes with OR and parseNumber
    // does not write on failure.
    pair->value = 0;
    // Noted before any splitting, because the parsers write terminators into text and only its
    // first piece would be left to report. This also happens for a text that then parses well.
    noteParsed(text);
    // Numbers are tried first for every parameter, named ones included, so "0x23" and "GPIOB_BIT3"
    // give a port parameter the same value. No check is made that a number has a name or fits the
    // parameter's field.
    if (parseNumber(text, &pair->value)) {
        return SYSL_PRM_OK;
    }
    switch (found->pid) {
        case SYSL_PRM_PID_CAM_SIOBUSY:
        case SYSL_PRM_PID_CAM_DAYNIGHT:
        case SYSL_PRM_PID_VIDEO_TRIGGER:
            return parsePortBit(found->pid, text, pair);
        case SYSL_PRM_PID_CAM_SSP:
            return parseSspFlags(found->pid, text, pair);
        // The whole text is one name here and is not split, which BOOTTYPE needs:
        // "NORMAL|MBXNOTIFY" is a single table name with code 1, not two flags.
        default: {
            int rc = sc_sysl_prm_valueid(found->pid, text, &pair->value);
            return rc == SYSL_PRM_OK ? rc : failPair(pair, rc);
        }
    }
}
