# Thin wrapper over the CMake presets; see README.md.
.PHONY: all build deps demo test test-sanitize fuzz-build fuzz-smoke bench bench-keys fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

demo: build
	@scripts/demo.sh

test: build
	ctest --preset default
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory fuzz-smoke

test-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize

# The libFuzzer targets (clang): a few seconds each in `make test`, as long
# as you like with `make fuzz FUZZ_SECONDS=600` (seconds per target).
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_SECONDS ?= 600

fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

fuzz-smoke: fuzz-build
	@scripts/fuzz.sh $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	@scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	@tools/bench/run.sh
	@echo
	@build/bin/vdbenchkeys build/bin/vdconfig

# Bytes on the terminal per key in vdconfig, without the vardo timings.
bench-keys: build
	@build/bin/vdbenchkeys build/bin/vdconfig

clean:
	rm -rf build build-sanitize build-fuzz
