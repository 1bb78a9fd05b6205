# Thin wrapper over the CMake presets; see README.md.
# make and make demo build the programs and tools alone (preset release, no
# tests) and install only what that needs; make test installs and builds
# everything, and checks the package that make deb builds.
.PHONY: all build deps deps-deb deps-test demo deb build-tests build-clang check-includes test test-sanitize fuzz-build fuzz-smoke bench bench-keys fuzz clean

all: build

deps:
	@scripts/install-deps.sh build

deps-deb:
	@scripts/install-deps.sh deb

deps-test:
	@scripts/install-deps.sh test

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release

demo: build
	@scripts/demo.sh build-release/bin

# The binary package, in build-deb/.
deb: deps-deb
	@scripts/build-deb.sh

build-tests: deps-test
	cmake --preset default >/dev/null
	cmake --build --preset default

# Every target again with clang, warnings as errors: what one compiler lets
# pass, the other may reject. Built only; the tests run in the other builds.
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
	$(MAKE) --no-print-directory build-clang
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory fuzz-smoke

test-sanitize: deps-test
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize
	VARDO_BROWSER_REQUIRED=1 VARDO_FTN_REQUIRED=1 ctest --preset sanitize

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
	rm -rf build build-release build-sanitize build-clang build-fuzz build-deb
