# Thin front over CMake. `make test` builds everything and runs every test;
# `make demo` runs zenrun on the example query.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: all build test test-sanitize demo fuzz bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DZEN_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SAN_BUILD) -DZEN_WERROR=ON -DZEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

demo: build
	cd examples && ../$(BUILD)/zenrun text-page.ini; echo "zenrun exit code: $$?"; cat population.txt

# Runs every fuzz target for FUZZ_SECONDS (default 60) each.
fuzz:
	.ci/fuzz

# Times the re-save and the text export against the floor program on a
# generated table of BENCH_CELLS cells (default 10 million).
bench: build
	$(BUILD)/bench/zenbench run $(BENCH_CELLS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz
