# Front door: every target installs what it needs first, then works in one build tree.
BUILD_DIR   ?= build
BUILD_TYPE  ?= RelWithDebInfo
JOBS        ?= $(shell nproc)
VST3_DIR    ?= $(HOME)/.vst3
LV2_DIR     ?= $(HOME)/.lv2
BIN_DIR     ?= $(HOME)/.local/bin
CMAKE_FLAGS ?=

ARTEFACTS = $(BUILD_DIR)/TheTolvin_artefacts/$(BUILD_TYPE)

.PHONY: all deps configure build test demo bench install screenshots clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: build
	scripts/demo.sh $(BUILD_DIR)

bench: build
	$(BUILD_DIR)/tools/bench/tolvin-bench

screenshots: build
	$(BUILD_DIR)/tools/screenshots/tolvin-screenshots $(BUILD_DIR)/screenshots
	@echo "Screenshots in $(BUILD_DIR)/screenshots/"

install: build
	mkdir -p "$(VST3_DIR)" "$(LV2_DIR)" "$(BIN_DIR)"
	rm -rf "$(VST3_DIR)/The Tolvin.vst3" "$(LV2_DIR)/The Tolvin.lv2"
	cp -R "$(ARTEFACTS)/VST3/The Tolvin.vst3" "$(VST3_DIR)/"
	cp -R "$(ARTEFACTS)/LV2/The Tolvin.lv2" "$(LV2_DIR)/"
	install -m 755 "$(ARTEFACTS)/Standalone/The Tolvin" "$(BIN_DIR)/the-tolvin"
	@echo "Installed VST3 to $(VST3_DIR), LV2 to $(LV2_DIR), standalone to $(BIN_DIR)/the-tolvin"

clean:
	rm -rf $(BUILD_DIR)
