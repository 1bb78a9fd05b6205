# Cross-building for Debian's arm64 on a Debian machine of another kind
# (amd64, say), with Debian's cross compiler and the libraries' :arm64
# packages, which multiarch puts under /usr/lib/aarch64-linux-gnu;
# scripts/install-deps.sh build arm64 installs them (test arm64 also the
# emulator and GoogleTest for arm64):
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkg-config for the target's libraries: Debian's pkg-config:ARCH is the
# aarch64-linux-gnu-pkg-config that reads them.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)

# ctest runs the tests built for arm64 under Debian's qemu-user-static,
# with no binfmt_misc. -L takes the dynamic loader from the cross
# toolchain's C library, and LD_LIBRARY_PATH the C library itself from
# there too: the multiarch copy that the :arm64 libraries bring is another
# build of it, and mixed with that loader every new thread or forked child
# crashes.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
