# Set-up, build and test entry points. `make test` and `make run` work on a
# fresh Debian machine: missing packages are installed first.

BUILD    ?= build
SANITIZE ?= OFF
WERROR   ?= OFF
TYPE     ?= RelWithDebInfo
JOBS     ?= $(shell nproc)
BENCH    ?= ON

PACKAGES := cmake ninja-build g++ clang libgtest-dev libgmock-dev \
            libbenchmark-dev libxml2-dev bison flex pkg-config \
            libclang-rt-14-dev

SERVER := $(BUILD)/server/zelk-server

.PHONY: all deps configure build server test run bench format clean

all: build

deps:
	@./tools/install-deps.sh $(PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) \
	  -DZELK_SANITIZE=$(SANITIZE) -DZELK_WERROR=$(WERROR) \
	  -DZELK_BENCH=$(BENCH) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

server: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zelk-server

# Each test case runs as a CTest test of its own, in a process of its own;
# the per-case time limit is set in cmake/ZelkTest.cmake.
test: build
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Standard output belongs to the protocol: whatever the set-up and the build
# print goes to standard error, so that the greeting is the first line; the
# set-up and the build read nothing of standard input.
run:
	@$(MAKE) --no-print-directory server >&2 </dev/null
	@exec $(SERVER)

bench: build
	@set -e; for b in $(BUILD)/benchmarks/*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

format:
	@git ls-files '*.h' '*.cpp' | xargs -r clang-format -i

clean:
	@rm -rf $(BUILD)
