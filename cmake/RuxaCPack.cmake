# Debian packages of the tools, the parameter library and its header (cpack in a build tree).
# The architecture follows the build: amd64 natively, armhf from the camera's cross build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruxactl)
set(CPACK_PACKAGE_VENDOR "Tolvek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Settings tool of the Ruxa video-analytics coprocessor, with its parameter library")
set(CPACK_PACKAGE_DESCRIPTION
    "ruxactl boots and shuts down the camera's Ruxa analytics coprocessor, shows and changes the \
settings of object detection, tampering alarm, face detection and detection suppression, and \
manages mask files. sysparamctl reads and edits the camera's system parameters through the \
sysparam library, which is included with its header and pkg-config file. ruxa-sim makes and \
drives a simulated camera for trying the tools on a PC.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A shlibs file for libsysparam and the ldconfig trigger that a shared library needs.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolvek camera software <camera-software@tolvek.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs carry the C++ runtime (RUXA_STATIC_RUNTIME); what is left is the C library, of
# the version the tool chain links against (its static C++ runtime calls arc4random, new in 2.36).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
if(NOT RUXA_STATIC_RUNTIME)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libstdc++6 (>= 12), libgcc-s1")
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
endif()

include(CPack)
