# Cross build for arm64 (aarch64) Linux with Debian's cross compiler. The arm64 libraries come
# from build/cross/sysroot, which scripts/cross-deps.sh fills; the programs and tests run under
# qemu-user with that sysroot as their root. Qt's code generators (moc, uic) are the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

get_filename_component(FACTORS_CROSS_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/cross/sysroot"
                       ABSOLUTE)
set(FACTORS_CROSS_LIBDIR ${FACTORS_CROSS_SYSROOT}/usr/lib/aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${FACTORS_CROSS_SYSROOT})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the arm64 libraries' files and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR} ${FACTORS_CROSS_LIBDIR}/pkgconfig:${FACTORS_CROSS_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${FACTORS_CROSS_SYSROOT})
# The multiarch header directory, which the libraries' pkg-config files leave to the compiler.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${FACTORS_CROSS_SYSROOT}/usr/include/aarch64-linux-gnu")
# Some libraries (zlib, expat, D-Bus) live in /lib rather than /usr/lib.
set(FACTORS_CROSS_LIBDIRS ${FACTORS_CROSS_LIBDIR}:${FACTORS_CROSS_SYSROOT}/lib/aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${FACTORS_CROSS_LIBDIRS}")

# The emulated root is the sysroot, which holds the arm64 C and C++ runtime as well; Qt looks for
# its plugins at the path it was built for, which only exists inside the sysroot.
find_program(FACTORS_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FACTORS_QEMU_AARCH64} -L ${FACTORS_CROSS_SYSROOT} -E
                                  QT_PLUGIN_PATH=${FACTORS_CROSS_LIBDIR}/qt6/plugins)
