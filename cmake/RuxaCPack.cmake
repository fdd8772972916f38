# Debian packages (cpack in a build tree), one per component:
#   ruxactl          the camera tools, their manual pages and completion (component tools);
#                    ruxactl-sim in a simulator build, which runs only on a simulated camera
#   libsysparam1     the shared parameter library (component lib)
#   libsysparam-dev  its header, link, static library and pkg-config file (component dev)
#   ruxa-sim         the simulated camera, for PCs; simulator builds only (component sim)
# The architecture follows the build: amd64 natively, armhf from the camera's cross build.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools lib dev)
if(RUXA_SIMULATOR_BUILD)
    list(APPEND CPACK_COMPONENTS_ALL sim)
endif()
set(CPACK_PACKAGE_NAME ruxactl)
set(CPACK_PACKAGE_VENDOR "Tolvek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolvek camera software <camera-software@tolvek.invalid>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The programs carry the C++ runtime (RUXA_STATIC_RUNTIME); what is left is the C library, of
# the version the tool chain links against (its static C++ runtime calls arc4random, new in 2.36).
set(ruxa_libc "libc6 (>= 2.36)")
set(ruxa_program_depends ${ruxa_libc})
if(NOT RUXA_STATIC_RUNTIME)
    string(APPEND ruxa_program_depends ", libstdc++6 (>= 12), libgcc-s1")
endif()

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${RUXA_TOOLS_PACKAGE})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS ${ruxa_program_depends})
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "settings tool of the Ruxa video-analytics coprocessor
ruxactl boots and shuts down the camera's Ruxa analytics coprocessor, shows and
changes the settings of object detection, tampering alarm, face detection and
detection suppression, and manages mask files. ruxacfg offers the same settings
to scripts and web pages. sysparamctl reads and edits the camera's system
parameters.")
if(RUXA_SIMULATOR_BUILD)
    # Built on the PC stand-ins: it needs the simulated camera, and is no camera package.
    string(APPEND CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS ", ruxa-sim (= ${PROJECT_VERSION})")
    set(CPACK_DEBIAN_TOOLS_PACKAGE_CONFLICTS ruxactl)
    set(CPACK_COMPONENT_TOOLS_DESCRIPTION
        "settings tool of the Ruxa coprocessor, on a simulated camera
This build of ruxactl and sysparamctl runs on the simulated camera of the
ruxa-sim package, not on a camera: it boots and shuts down the simulated Ruxa
analytics coprocessor, shows and changes the settings of its analytics
functions and manages mask files.")
endif()

set(CPACK_DEBIAN_LIB_PACKAGE_NAME libsysparam1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS ${ruxa_libc})
# Its shlibs file, and the ldconfig trigger in place of the maintainer scripts that CPack writes
# when it generates the shlibs file itself.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/lib-control/shlibs
    "libsysparam 1 libsysparam1 (>= ${PROJECT_VERSION})\n")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/lib-control/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/lib-control/shlibs
    ${CMAKE_BINARY_DIR}/packaging/lib-control/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_LIB_DESCRIPTION
    "camera system parameter library
libsysparam reads, edits, shows, saves and loads the parameter records of the
camera firmware, in shared memory and in parameter files.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libsysparam-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsysparam1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "camera system parameter library - development files
The header, the static library and the pkg-config file of libsysparam, which
reads, edits, shows, saves and loads the parameter records of the camera
firmware; and the JSON Schema of the output of ruxacfg, for the web pages and
provisioning tools built on it.")

set(CPACK_DEBIAN_SIM_PACKAGE_NAME ruxa-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS ${ruxa_program_depends})
set(CPACK_COMPONENT_SIM_DESCRIPTION
    "simulated camera for trying ruxactl on a PC
ruxa-sim makes, drives and inspects a simulated camera: the Ruxa coprocessor's
engine, the sensor, the parameter memory and the preference stores, in a
folder, with injected failures for testing.")

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
endif()

include(CPack)
