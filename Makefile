# Thin wrapper over the CMake presets; see README.md.
# make and make demo build the programs and tools alone (preset release, no
# tests) and install only what that needs; make test installs and builds
# everything, and checks the package that make deb builds.
.PHONY: all build deps deps-deb deps-test demo deb build-tests build-clang check-includes check test test-sanitize test-cross fuzz-build fuzz-smoke bench bench-keys fuzz clean

all: build

deps:
	@scripts/install-deps.sh build

deps-deb:
	@scripts/install-deps.sh deb $(ARCH)

deps-test:
	@scripts/install-deps.sh test

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release

demo: build
	@scripts/demo.sh build-release/bin

# The binary package, in build-deb/; ARCH=arm64 or ARCH=armhf cross-builds
# it for that architecture with Debian's cross toolchain.
ARCH ?=
deb: deps-deb
	@scripts/build-deb.sh $(ARCH)

build-tests: deps-test
	cmake --preset default >/dev/null
	cmake --build --preset default

# The loop for daily work: the default preset built as make test builds
# it, then the suites that test the code inside their own process (CTest
# label "unit": no program started, no browser, no package). make test
# runs everything.
check: build-tests
	ctest --preset unit

# Every target with clang, warnings as errors, without the sanitizers: what
# one compiler lets pass, the other may reject. make test builds every target
# with clang already, in the sanitize preset, so it leaves this one out.
build-clang: deps-test
	cmake --preset clang >/dev/null
	cmake --build --preset clang

# Every block of #include lines sorted by path (.clang-format); fix them
# with scripts/check-includes.sh --fix.
check-includes: deps-test
	@scripts/check-includes.sh

# The package tests skip without a package, the browser test without a
# browser, the FTN tests without crashmail and binkd; here there always are.
test: check-includes build-tests deb
	VARDO_PACKAGE_REQUIRED=1 VARDO_BROWSER_REQUIRED=1 VARDO_FTN_REQUIRED=1 ctest --preset default
	$(MAKE) --no-print-directory test-cross
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory fuzz-smoke

test-sanitize: deps-test
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize
	VARDO_BROWSER_REQUIRED=1 VARDO_FTN_REQUIRED=1 ctest --preset sanitize

# The packages for the small boards, each tested under the emulator
# (qemu-user, no binfmt_misc): the package (make deb ARCH=...), the suites
# that meet what differs on another processor, cross-built in build-ARCH/
# for themselves alone and run there (ctest -L emulated), then the
# package's programs beside this machine's (ctest -L foreign-package).
# The suites are built at -O1: in two thirds of the time of -O2, and they
# run as fast under the emulator; the package's programs, built at -O2 as
# Debian builds them, are the ones held to this machine's output.
CROSS_ARCHS = arm64 armhf

test-cross: $(addprefix test-cross-,$(CROSS_ARCHS))

test-cross-%: build-tests
	@scripts/install-deps.sh test $*
	@scripts/build-deb.sh $*
	cmake -S . -B build-$* -G Ninja --toolchain cmake/toolchain-$*.cmake -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" -DVARDO_WERROR=ON >/dev/null
	cmake --build build-$* --target vd_emulated_suites
	ctest --test-dir build-$* -L emulated --output-on-failure -j 2
	VARDO_FOREIGN_PACKAGES=$* ctest --preset default -L foreign-package

# The libFuzzer targets (clang): a few seconds each in `make test`, as long
# as you like with `make fuzz FUZZ_SECONDS=600` (seconds per target).
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_SECONDS ?= 600

fuzz-build: deps-test
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

fuzz-smoke: fuzz-build
	@scripts/fuzz.sh $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	@scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build-tests
	@tools/bench/run.sh
	@echo
	@build/bin/vdbenchkeys build/bin/vdconfig

# Bytes on the terminal per key in vdconfig, without the vardo timings.
bench-keys: build-tests
	@build/bin/vdbenchkeys build/bin/vdconfig

clean:
	rm -rf build build-release build-sanitize build-clang build-fuzz build-deb $(addprefix build-,$(CROSS_ARCHS))
