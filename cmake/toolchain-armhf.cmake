# Cross-building for Debian's armhf on a Debian machine of another kind
# (amd64, say), with Debian's cross compiler and the libraries' :armhf
# packages, which multiarch puts under /usr/lib/arm-linux-gnueabihf;
# scripts/install-deps.sh build armhf installs them (test armhf also the
# emulator and GoogleTest for armhf):
#   cmake -S . -B build-armhf -G Ninja --toolchain cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# pkg-config for the target's libraries: Debian's pkg-config:ARCH is the
# arm-linux-gnueabihf-pkg-config that reads them.
set(PKG_CONFIG_EXECUTABLE arm-linux-gnueabihf-pkg-config)

# ctest runs the tests built for armhf under Debian's qemu-user-static,
# with no binfmt_misc. -L takes the dynamic loader from the cross
# toolchain's C library, and LD_LIBRARY_PATH the C library itself from
# there too: the multiarch copy that the :armhf libraries bring is another
# build of it, and mixed with that loader every new thread or forked child
# crashes.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -L /usr/arm-linux-gnueabihf -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabihf/lib)
