# Entry points; CMake presets do the real work (see CMakePresets.json).
.PHONY: all deps build run test bench fuzz format format-check screenshots clean

JOBS ?= $(shell nproc)

all: build

deps:
	@bash scripts/install-deps.sh

# Configures a preset only when its build folder has no cache yet or the presets changed since; the
# build itself re-runs CMake when a CMakeLists.txt changes.
configure-%:
	@if [ ! -f build/$*/CMakeCache.txt ] || [ CMakePresets.json -nt build/$*/CMakeCache.txt ]; then \
	  cmake --preset $*; fi

build: deps configure-dev
	cmake --build --preset dev -j $(JOBS)

# What `make run` starts: the launcher, the fake backend and the demo games; the tests are not needed.
RUN_TARGETS = halvenport halvenport-fake-backend orvek-example-game halvenport-overlay-viewer

run: deps configure-dev
	cmake --build --preset dev -j $(JOBS) --target $(RUN_TARGETS)
	@FIRST_RUN='$(FIRST_RUN)' bash scripts/run.sh

test: deps configure-ci
	cmake --build --preset ci -j $(JOBS)
	bash scripts/test.sh

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bash scripts/bench.sh

# The fuzz targets under AFL++, each for FUZZ_SECONDS, FUZZ_JOBS at a time (scripts/fuzz.sh).
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4

fuzz:
	@bash scripts/install-deps.sh --fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS='$(FUZZ_SECONDS)' FUZZ_JOBS='$(FUZZ_JOBS)' bash scripts/fuzz.sh

screenshots: build
	@bash scripts/screenshots.sh

FORMAT_FILES = find src sdk tests bench \( -name '*.cpp' -o -name '*.hpp' \) -print0

format:
	$(FORMAT_FILES) | xargs -0 clang-format -i

# Fails, writing nothing, when a source differs from its formatted form, a coroutine holds a statement that
# GCC 12 compiles wrongly (scripts/check-coroutine-temporaries.py), or the QML linter warns
# (ui/.qmllint.ini sets its levels). The linter reads the type information of the ci build, so it
# reuses build/ci and builds there only what that information needs.
format-check: deps configure-ci
	$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror
	python3 scripts/check-coroutine-temporaries.py src sdk tests bench
	cmake --build --preset ci -j $(JOBS) --target all_qmllint

clean:
	rm -rf build
