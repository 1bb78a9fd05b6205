# Thin wrapper over the CMake presets; see README.md.
.PHONY: all build deps demo test test-sanitize fuzz-build fuzz-smoke bench fuzz clean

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

clean:
	rm -rf build build-sanitize build-fuzz
