# Entry points; CMake presets do the real work (see CMakePresets.json).
.PHONY: all deps build run test bench fuzz format screenshots clean

JOBS ?= $(shell nproc)

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

run: build
	@bash scripts/run.sh

test: deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	bash scripts/test.sh

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bash scripts/bench.sh

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

screenshots: build
	@bash scripts/screenshots.sh

format:
	find src sdk tests bench -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
