# Thin wrapper over the CMake presets; see README.md.
.PHONY: all build deps demo test test-sanitize bench fuzz clean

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

test-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize

bench: build
	@tools/bench/run.sh

clean:
	rm -rf build build-sanitize build-fuzz
