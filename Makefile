# Front door: every target installs what it needs first, then works in one build tree.
BUILD_DIR   ?= build
BUILD_TYPE  ?= RelWithDebInfo
JOBS        ?= $(shell nproc)
VST3_DIR    ?= $(HOME)/.vst3
# The user's VST3 preset folder; the factory presets go below the maker's and the plug-in's names.
VST3_PRESETS_DIR ?= $(HOME)/.vst3/presets
LV2_DIR     ?= $(HOME)/.lv2
BIN_DIR     ?= $(HOME)/.local/bin
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench instructions install screenshots clean test-asan test-tsan fuzz package \
        test-portable test-portable-dsp test-arm64 package-arm64 format-check lint windows test-windows installer-windows package-windows

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

# What the scripts read about the tree (cmake/BuildEnvironment.cmake); a tree configured before it existed
# is generated again.
$(BUILD_DIR)/tolvin-env.sh: $(BUILD_DIR)/CMakeCache.txt
	cmake -S . -B $(BUILD_DIR)

configure: deps $(BUILD_DIR)/CMakeCache.txt $(BUILD_DIR)/tolvin-env.sh

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test: the suite in the main tree (host tests of the built binaries included), the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the DSP tests of the DSP's plain code, then
# each fuzzer for a short fixed time from the committed corpus.
TEST_FUZZ_SECONDS ?= 20
test: format-check build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-portable-dsp
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

# Our sources as clang-format would write them; fails on any difference.
OUR_SOURCES = git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'src/*.inl' 'tests/*.cpp' 'tests/*.h' 'tests/*.inl' 'tools/*.cpp' 'tools/*.h'
format-check: deps
	$(OUR_SOURCES) | xargs clang-format --dry-run --Werror
	@echo "format-check: our sources are as clang-format writes them"

# clang-tidy with the checks in .clang-tidy over every source file of ours that the main tree compiles.
lint: build
	run-clang-tidy -quiet -p $(BUILD_DIR) -j $(JOBS) \
	    "$(CURDIR)/(src|tests|tools)/.*\.cpp$$" > $(BUILD_DIR)/lint.log 2>&1 \
	    || { grep -E 'error:|warning:' $(BUILD_DIR)/lint.log | sort -u; exit 1; }
	@echo "lint: clean ($(BUILD_DIR)/lint.log)"

demo: build
	scripts/demo.sh $(BUILD_DIR)
	$(BUILD_DIR)/tools/screenshots/tolvin-screenshots $(BUILD_DIR)/screenshots
	@echo "Editor screenshots in $(BUILD_DIR)/screenshots/"

# The processor's own cost against two framework peers, then the built VST3 and LV2 through the
# framework's hosting, so the wrappers' cost shows beside it.
bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tolvin-hosted-bench
	$(BUILD_DIR)/tools/bench/tolvin-bench
	$(BUILD_DIR)/tools/bench/tolvin-hosted-bench

# Instructions per frame in processBlock for every factory preset, counted by callgrind: on this CPU's
# vector path and the baseline, for music and for silence.
instructions: build
	scripts/count-instructions.sh $(BUILD_DIR)/tools/render/tolvin-render $(BUILD_DIR)/instructions

screenshots: build
	$(BUILD_DIR)/tools/screenshots/tolvin-screenshots $(BUILD_DIR)/screenshots
	TOLVIN_SCREENSHOT_DIR=$(abspath $(BUILD_DIR))/screenshots $(BUILD_DIR)/tolvin_controls_tests --gtest_filter='ControlSheet.*' > /dev/null
	@# The editor at 100, 125, 150 and 200 %: in the Standalone and jalv.gtk3 (scale-*.png), and at the
	@# host's scale in the framework's VST3 and LV2 hosting (hosted-*.png).
	ctest --test-dir $(BUILD_DIR) -R '^host\.(display-scale|editors\.xvfb)$$' --output-on-failure
	@app=""; if [ -f "$(WINDOWS_DIR)/tree/tolvin-env.sh" ]; then \
	    . "$(abspath $(WINDOWS_DIR))/tree/tolvin-env.sh" && app="$$TOLVIN_ARTEFACTS/Standalone/$$TOLVIN_PRODUCT_NAME.exe"; fi; \
	if [ -f "$$app" ]; then \
	    export TOLVIN_EDITOR_PLACES="$(abspath $(BUILD_DIR))/screenshots/editor-places.txt" && \
	    $(BUILD_DIR)/tools/screenshots/tolvin-screenshots --places 1 >"$$TOLVIN_EDITOR_PLACES" && \
	    scripts/wine-prefix.sh "$$WINEPREFIX" && \
	    scripts/windows-standalone.sh "$$app" $(BUILD_DIR)/screenshots/standalone-windows.png; \
	else echo "No Windows Standalone built: make windows first for its screenshot under Wine"; fi
	@echo "Screenshots in $(BUILD_DIR)/screenshots/"

install: build
	. "$(abspath $(BUILD_DIR))/tolvin-env.sh" && \
	mkdir -p "$(VST3_DIR)" "$(LV2_DIR)" "$(BIN_DIR)" && \
	rm -rf "$(VST3_DIR)/$$TOLVIN_PRODUCT_NAME.vst3" "$(LV2_DIR)/$$TOLVIN_PRODUCT_NAME.lv2" && \
	cp -R "$$TOLVIN_ARTEFACTS/VST3/$$TOLVIN_PRODUCT_NAME.vst3" "$(VST3_DIR)/" && \
	cp -R "$$TOLVIN_ARTEFACTS/LV2/$$TOLVIN_PRODUCT_NAME.lv2" "$(LV2_DIR)/" && \
	install -m 755 "$$TOLVIN_ARTEFACTS/Standalone/$$TOLVIN_PRODUCT_NAME" "$(BIN_DIR)/the-tolvin" && \
	presets="$(VST3_PRESETS_DIR)/$$TOLVIN_COMPANY_NAME/$$TOLVIN_PRODUCT_NAME" && mkdir -p "$$presets" && \
	install -m 644 "$$TOLVIN_VST3_PRESETS"/*.vstpreset "$$presets/" && \
	echo "Installed VST3 to $(VST3_DIR) (its presets to $$presets), LV2 to $(LV2_DIR), standalone to $(BIN_DIR)/the-tolvin"

# Sanitizer trees: the unit, stress and soak tests under clang's sanitizers, each in its own tree;
# the address tree also builds the fuzzers.
SANITIZER_CMAKE = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
export ASAN_OPTIONS  ?= detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS  ?= halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp
export LSAN_OPTIONS  ?= suppressions=$(CURDIR)/tests/lsan.supp

build-asan/CMakeCache.txt build-tsan/CMakeCache.txt:
	cmake -S . -B $(@D) $(SANITIZER_CMAKE) -DTOLVIN_SANITIZER=$(subst build-,,$(subst asan,address,$(subst tsan,thread,$(@D)))) $(CMAKE_FLAGS)

test-asan: deps build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

test-tsan: deps build-tsan/CMakeCache.txt
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

# The DSP's plain code, which compilers without GCC's vector extensions (MSVC among them) build, in its
# own tree: the DSP, processor and renderer tests, then every factory preset rendered by both builds
# and compared sample for sample.
PORTABLE_TARGETS = tolvin_dsp_tests tolvin_processor_tests tolvin_render_tests tolvin-render
build-portable/CMakeCache.txt:
	cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTOLVIN_PORTABLE_DSP=ON $(CMAKE_FLAGS)

# The DSP tests alone (they link only the DSP library), as make test runs them.
test-portable-dsp: deps build-portable/CMakeCache.txt
	cmake --build build-portable -j $(JOBS) --target tolvin_dsp_tests
	ctest --test-dir build-portable --output-on-failure -j $(JOBS) -L '^dsp$$'

test-portable: build build-portable/CMakeCache.txt
	cmake --build build-portable -j $(JOBS) --target $(PORTABLE_TARGETS)
	ctest --test-dir build-portable --output-on-failure -j $(JOBS) -L '^(dsp|processor|render)$$'
	scripts/compare-renders.sh build-portable/compare $(BUILD_DIR)/tools/render/tolvin-render \
	    build-portable/tools/render/tolvin-render

# Everything cross-built for aarch64 Linux, once with GCC and once with clang (trees build-arm64-gcc,
# -clang), every test of each tree run under qemu-user, every factory preset's render compared with
# this machine's, then the aarch64 package built and checked (docs/platforms.md).
test-arm64: build
	scripts/install-deps.sh --arm64
	JOBS=$(JOBS) scripts/test-arm64.sh gcc $(BUILD_DIR)
	JOBS=$(JOBS) scripts/test-arm64.sh clang $(BUILD_DIR)
	JOBS=$(JOBS) scripts/package-arm64.sh $(BUILD_DIR)

# The Debian package for arm64 boards, from the GCC tree, checked under qemu.
package-arm64: build
	scripts/install-deps.sh --arm64
	JOBS=$(JOBS) scripts/package-arm64.sh $(BUILD_DIR)

# The VST3 and the Standalone app cross-built for 64-bit Windows with MinGW-w64 (tree build-windows/tree;
# libpng and libjpeg built once from Debian's sources into build-windows/libraries), then their tests
# under Wine: the unit tests that need no display, the built VST3 in the framework's host with every
# factory preset's render checked against this machine's renderer, and the Standalone app on a private
# X server, captured as a PNG. docs/platforms.md says what this covers.
WINDOWS_DIR ?= build-windows
windows: configure
	scripts/install-deps.sh --windows
	JOBS=$(JOBS) scripts/build-windows.sh $(WINDOWS_DIR) $(BUILD_DIR)

test-windows: build installer-windows
	JOBS=$(JOBS) scripts/test-windows.sh $(WINDOWS_DIR) $(BUILD_DIR)

# The Windows installer (NSIS, packaging/windows/installer.nsi): the VST3 into Common Files, the
# Standalone into Program Files with a Start menu shortcut, an uninstaller registered with Windows.
installer-windows: windows
	scripts/package-windows.sh $(WINDOWS_DIR) --installer-only

# The installer, and a zip of the Windows VST3 bundle and Standalone app with a text saying where each
# goes; both carry the licences of what the binaries hold.
package-windows: windows
	scripts/package-windows.sh $(WINDOWS_DIR)

FUZZ_SECONDS ?= 60
fuzz: deps build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS) --target tolvin_fuzzers
	scripts/fuzz.sh build-asan $(FUZZ_SECONDS)

package: build
	cmake --build $(BUILD_DIR) --target tolvin-render-man
	cd $(BUILD_DIR) && cpack -G DEB
	@ls -1 $(BUILD_DIR)/*.deb

# Installs the package with dpkg, runs the host tests on the installed plug-ins, removes it (as root).
.PHONY: package-check
package-check: package
	scripts/check-package.sh $(BUILD_DIR)

# Every tree the targets above make (the fuzzers' work lives in build-asan).
clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-portable build-arm64-gcc build-arm64-clang $(WINDOWS_DIR)
