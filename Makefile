# Thin front over CMake. `make test` builds everything and runs every test;
# `make demo` builds zenrun alone and runs it on the example query. Every
# build first checks that the packages it and the tests need are there
# (.ci/deps).
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# The sanitizer builds are made with clang (installed with the fuzz
# targets' needs), which builds them in about half the time gcc takes.
SAN_CC ?= clang
SAN_CXX ?= clang++

.PHONY: all deps configure build test test-sanitize test-tsan demo fuzz bench install clean

all: build

deps:
	@.ci/deps

configure: deps
	cmake -S . -B $(BUILD) -DZEN_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	CC=$(SAN_CC) CXX=$(SAN_CXX) cmake -S . -B $(SAN_BUILD) -DZEN_WERROR=ON -DZEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The tests of the shared libraries, the thread test among them, under
# ThreadSanitizer; only their test programs are built.
test-tsan: deps
	CC=$(SAN_CC) CXX=$(SAN_CXX) cmake -S . -B $(TSAN_BUILD) -DZEN_WERROR=ON -DZEN_TSAN=ON -DCMAKE_BUILD_TYPE=Debug '-DZEN_TEST_DIRS=convlib;opslib'
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -L '^(convlib|opslib)$$'

# Only what the demo runs: the test suite is built by `make test`.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target zenrun
	cd examples && ../$(BUILD)/zenrun text-page.ini; echo "zenrun exit code: $$?"; cat population.txt

# Installs zenrun, the two libraries, their headers, pkg-config files and
# the CMake package under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Runs every fuzz target for FUZZ_SECONDS (default 60) each.
fuzz:
	.ci/fuzz

# Times the re-save, the text, graph, matrix, relational and Excel exports
# and an aggregation (with DuckDB on the same job from CSV, Parquet and a
# table in memory when node and npm are there) against the floor program
# on a generated table of 10 million cells (the worksheet has a table of
# its own). A larger BENCH_CELLS (make bench BENCH_CELLS=100000000) runs
# the large mode: the streamed jobs at 10 million and at BENCH_CELLS, to
# show that their times grow linearly and their memory stays flat.
bench: build
	$(BUILD)/bench/zenbench run $(BENCH_CELLS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) build-fuzz
