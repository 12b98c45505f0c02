# Entry points: `make test` and `make demo` do all of the set-up on a fresh Debian machine.
BUILD ?= build
CONFIG ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build test test-debug demo bench bench-report install format clean

setup:
	bash scripts/setup.sh

# The configurations are presets in CMakePresets.json; BUILD and CONFIG override the release one's.
configure: setup
	cmake --preset release -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CONFIG) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The editor tests need an X display: use a virtual one when there is none.
test: build
	cd $(BUILD) && if [ -n "$$DISPLAY" ]; then ctest --output-on-failure -j $(JOBS); \
	else xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS); fi

# The unit tests (dsp, plugin) again in Debug (build-debug), where JUCE's assertions and leak detector
# are live: an assertion or a leak report fails the test that printed it.
DEBUG_TESTS = nimbravox_tests_dsp nimbravox_tests_plugin
test-debug: setup
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target $(DEBUG_TESTS)
	if [ -n "$$DISPLAY" ]; then ctest --preset debug -j $(JOBS); \
	else xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset debug -j $(JOBS); fi

# Renders the host's built-in demo phrase (plucked notes and drums) through the built plug-in.
DEMO_WAV ?= $(BUILD)/demo/nimbravox-demo.wav
demo: build
	mkdir -p $(dir $(DEMO_WAV))
	$(BUILD)/nimbravox-host render $(BUILD)/nimbravox_plugin_artefacts/$(CONFIG)/VST/Nimbravox.so --out $(DEMO_WAV)
	@echo "The demo, dry phrase then the reverb's tail: $(abspath $(DEMO_WAV))"

# Builds the benchmarks (and the rest of the release build) without running them.
bench: setup
	cmake --preset bench -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Runs every benchmark and rewrites bench/REPORT.md (takes a few minutes; best on an idle machine).
bench-report: setup
	BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/bench-report.sh

install: build
	cmake --install $(BUILD)

# Formats every C++ source with .clang-format (scripts/format.sh --check only lists what would change).
format:
	bash scripts/format.sh

clean:
	rm -rf $(BUILD)
