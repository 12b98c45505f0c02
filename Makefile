# Entry points: `make test` and `make demo` do all of the set-up on a fresh Debian machine.
BUILD ?= build
CONFIG ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build test demo bench install clean

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CONFIG) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The editor tests need an X display: use a virtual one when there is none.
test: build
	cd $(BUILD) && if [ -n "$$DISPLAY" ]; then ctest --output-on-failure -j $(JOBS); \
	else xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS); fi

bench: CMAKE_FLAGS += -DNIMBRAVOX_BENCHMARKS=ON
bench: build

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
