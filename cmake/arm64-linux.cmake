# Cross-builds for 64-bit ARM with Debian's cross toolchain (g++-aarch64-linux-gnu) and the arm64
# multiarch libraries (`dpkg --add-architecture arm64`). What the build runs of its own goes
# through qemu-user, as do the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/qemu-arm64")
# The arm64 libraries' pkg-config files, through Debian's wrapper for the target: the framework
# clears PKG_CONFIG_LIBDIR from the environment when it builds its own tool, so a search path set
# there held for the first configure only, and a second one found the machine's own libraries.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)
