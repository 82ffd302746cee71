# Thin wrapper over CMake presets. `make run` and `make test` work on a fresh Debian machine.
PRESET       ?= release
BUILD_DIR    := build/$(PRESET)
ASAN_DIR     := build/asan
FUZZ_SECONDS ?= 60
# The piece in the preview screenshots: a real one when TESSIVAR_MIDI_DIR names the collection.
SCREENSHOT_MIDI ?= $(if $(TESSIVAR_MIDI_DIR),$(TESSIVAR_MIDI_DIR)/tonejs__TheEntertainer.mid,fuzz/corpus/format1-tempo-and-chords.mid)
PREFIX       ?= /usr/local
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test tidy test-asan test-asan-ui bench fuzz screenshot install uninstall \
        package test-package images test-windows clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake --preset $(PRESET)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/tessivar

test: build
	ctest --preset $(PRESET) -j $(JOBS)
	$(MAKE) --no-print-directory tidy
	$(MAKE) --no-print-directory test-asan

# clang-tidy's checks (.clang-tidy) over every source of the build, on its compile commands.
tidy: build
	cmake -DROOT=$(CURDIR) -DBUILD=$(CURDIR)/$(BUILD_DIR) -DRUN_CLANG_TIDY=run-clang-tidy \
	  -DJOBS=$(JOBS) -P cmake/CheckTidy.cmake

# Without the window, clang with ASan and UBSan: the libraries' tests and a replay of the fuzz
# seed corpus.
test-asan: deps
	@[ -f $(ASAN_DIR)/build.ninja ] || cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The window and its tests as well, under the same sanitizers.
test-asan-ui: deps
	@[ -f build/asan-ui/build.ninja ] || cmake --preset asan-ui
	cmake --build --preset asan-ui -j $(JOBS)
	ctest --preset asan-ui -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/tessivar_bench
	$(BUILD_DIR)/bench/tessivar_bench_preview

fuzz: deps
	@[ -f $(ASAN_DIR)/build.ninja ] || cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target fuzz_convert
	mkdir -p fuzz/findings build/fuzz-corpus
	$(ASAN_DIR)/fuzz/fuzz_convert -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=fuzz/findings/ \
	  -dict=fuzz/midi.dict build/fuzz-corpus fuzz/corpus

screenshot: build
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/tests/ui/tessivar_screenshots build/screenshots \
	  "$(SCREENSHOT_MIDI)"

# Records what it puts in place, so that uninstall (with the same PREFIX) removes exactly that.
install: build
	bash scripts/install.sh install $(BUILD_DIR) $(PREFIX)

uninstall:
	bash scripts/install.sh uninstall $(BUILD_DIR) $(PREFIX)

# A Debian package (CPack) of what install puts in place, under /usr.
package: build
	cmake --build --preset $(PRESET) --target package

# The package's contents, lintian, the images against their SVG sources, install and uninstall.
test-package: package
	@bash scripts/install-deps.sh package
	bash scripts/check-package.sh $(BUILD_DIR)

# The command-line converter, the conversions and the song writer cross-built for Windows
# (MinGW-w64), their tests and real conversions run under Wine, compared byte for byte with this
# build's.
test-windows: build
	bash scripts/test-windows.sh $(BUILD_DIR)

# Renders the committed PNG and ICO images again from their SVG sources in resources/.
images:
	@bash scripts/install-deps.sh package
	bash scripts/render-images.sh

clean:
	rm -rf build
