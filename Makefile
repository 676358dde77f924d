# Every entry point of the project; `make demo` and `make test` do all set-up.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX_VST3 ?= $(HOME)/.vst3
PREFIX_LV2 ?= $(HOME)/.lv2
PREFIX_BIN ?= $(HOME)/.local/bin
ARTEFACTS = $(BUILD)/Korvane_artefacts/Release
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 10
# The fuzzers of fuzz/, by name: NAME_fuzzer.cpp, seeded from fuzz/corpus/NAME where that exists.
FUZZERS = $(patsubst fuzz/%_fuzzer.cpp,%,$(wildcard fuzz/*_fuzzer.cpp))
CLANG_BUILD ?= build-clang
# The engine and its tests cross-built for arm64, for `make test`; the whole project, for the
# arm64 package.
ARM64_ENGINE_BUILD ?= build-arm64-engine
ARM64_BUILD ?= build-arm64
ARM64_CMAKE = -DCMAKE_TOOLCHAIN_FILE=cmake/arm64-linux.cmake -DCMAKE_BUILD_TYPE=Release
# The whole project for `make test-arm64`, in a folder of its own: that build runs its own arm64
# programs, as an arm64 machine would, where the package's build runs the native build's. The
# link-time optimisation runs many compilers at once, hence fewer jobs.
ARM64_TEST_BUILD ?= build-arm64-test
ARM64_JOBS ?= 4
# What `make test-arm64` leaves out: the standalone app's checks, which start it on a screen of
# their own through a program of this machine (env), which cannot start an arm64 program where the
# kernel has no binfmt_misc entry for qemu; the hosts (Debian's x86-64 Ardour and jalv load no
# arm64 plug-in); and the package's own check.
ARM64_LEFT_OUT = ^(EditorStandalone|StandaloneSettings|StandaloneWindow)\.|^(standalone_on_jack|ardour_|jalv_|debian_package)
VST3 = $(ARTEFACTS)/VST3/Korvane.vst3
# The factory presets as .vstpreset files, and where hosts look for them; the list of what
# install copied lets uninstall leave the presets a host saved there.
VST3_PRESETS = $(ARTEFACTS)/VST3/presets/NORVE AUDIO/Korvane
PREFIX_VST3_PRESETS = $(PREFIX_VST3)/presets/NORVE AUDIO/Korvane
PRESET_LIST = .korvane-factory-presets
VALIDATE = scripts/with-xvfb $(BUILD)/bin/korvane-validate --vst3 $(VST3) --lv2 $(ARTEFACTS)/LV2/Korvane.lv2
TSAN_VST3 = build-tsan/Korvane_artefacts/RelWithDebInfo/VST3/Korvane.vst3
# The battery's checks where threads meet: what the ThreadSanitizer build runs.
THREADED_CHECKS = another thread,while audio runs
# Every C++ file of the project; `make test` fails on one that clang-format would change.
SOURCES = $(shell find engine plugin ui presets resources tools tests bench fuzz -name '*.cpp' -o -name '*.h')

TSAN_BATTERY = env TSAN_OPTIONS="halt_on_error=1 detect_deadlocks=0 suppressions=$(CURDIR)/tools/validate/tsan.supp" \
	scripts/with-xvfb build-tsan/bin/korvane-validate --quick --vst3 $(TSAN_VST3) --only "$(THREADED_CHECKS)"
BATTERY_LOG = $(BUILD)/battery.log

.PHONY: all deps configure build test demo docs bench install uninstall package package-arm64 clean artwork fuzz validate soak \
	test-sanitize test-asan test-clang test-tsan tsan-build format format-check test-arm64-engine test-arm64

all: build

deps:
	@bash scripts/bootstrap

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Every step runs whatever failed before it, the format check first; the last line counts the
# checks of every battery run, and the exit status says whether anything at all failed.
test: deps
	@rm -f $(BATTERY_LOG); status=0; \
	$(MAKE) --no-print-directory format-check || status=1; \
	$(MAKE) --no-print-directory build || status=1; \
	$(MAKE) --no-print-directory test-asan || status=1; \
	$(MAKE) --no-print-directory test-clang || status=1; \
	$(MAKE) --no-print-directory test-arm64-engine || status=1; \
	$(MAKE) --no-print-directory tsan-build || status=1; \
	scripts/battery-log run $(BATTERY_LOG) $(TSAN_BATTERY) || status=1; \
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) || status=1; \
	scripts/battery-log run $(BATTERY_LOG) $(VALIDATE) --quick || status=1; \
	scripts/battery-log run $(BATTERY_LOG) $(BUILD)/bin/korvane-validate --vst3 $(VST3) --soak 1 || status=1; \
	scripts/battery-log tally $(BATTERY_LOG); \
	exit $$status

format-check: deps
	@clang-format --dry-run --Werror $(SOURCES)

format:
	@clang-format -i $(SOURCES)

# The host validation battery in full, and the hour-long soak.
validate: build
	@$(VALIDATE)

soak: build
	@$(BUILD)/bin/korvane-validate --vst3 $(VST3) --soak 60

# The engine tests under AddressSanitizer and UndefinedBehaviorSanitizer need no JUCE; the
# battery's threaded checks run on a VST3 built with ThreadSanitizer.
test-sanitize: test-asan test-tsan

# The engine and its tests built with clang as well, so that what only gcc accepts cannot land.
test-clang: deps
	@cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DKORVANE_WITH_JUCE=OFF >/dev/null
	@cmake --build $(CLANG_BUILD) -j$(JOBS) --target korvane_engine_tests
	@ctest --test-dir $(CLANG_BUILD) --output-on-failure -j$(JOBS)

# The engine tests cross-built for arm64 and run under qemu-user, where the bootstrap installed
# the cross toolchain (on x86-64 machines).
test-arm64-engine: deps
	@if ! command -v aarch64-linux-gnu-g++ >/dev/null || ! command -v qemu-aarch64-static >/dev/null; then \
	  echo "test-arm64-engine: skipped, no aarch64-linux-gnu-g++ or qemu-aarch64-static"; exit 0; fi; \
	cmake -S . -B $(ARM64_ENGINE_BUILD) $(ARM64_CMAKE) -DKORVANE_WITH_JUCE=OFF >/dev/null && \
	cmake --build $(ARM64_ENGINE_BUILD) -j$(JOBS) --target korvane_engine_tests && \
	ctest --test-dir $(ARM64_ENGINE_BUILD) --output-on-failure -j$(JOBS)

# The engine, processor and LV2 tests of the whole project cross-built for arm64, under qemu-user,
# then every mode rendered by the arm64 renderer against this machine's. Not part of `make test`:
# the cross build takes long. Exit 77 (skipped) without the cross toolchain or qemu-user-static.
test-arm64: build
	@KORVANE_ARM64=1 bash scripts/bootstrap
	@if ! command -v aarch64-linux-gnu-g++ >/dev/null || ! command -v qemu-aarch64-static >/dev/null; then \
	  echo "test-arm64: skipped, no aarch64-linux-gnu-g++ or qemu-aarch64-static"; exit 77; fi
	@cmake -S . -B $(ARM64_TEST_BUILD) $(ARM64_CMAKE) >/dev/null
	@cmake --build $(ARM64_TEST_BUILD) -j$(ARM64_JOBS) --target korvane_engine_tests korvane_tests korvane_lv2_tests korvane-render
	@ctest --test-dir $(ARM64_TEST_BUILD) --output-on-failure -j$(ARM64_JOBS) -E '$(ARM64_LEFT_OUT)'
	@JOBS=$(ARM64_JOBS) tests/arm64/compare-renders $(BUILD)/bin/korvane-render $(ARM64_TEST_BUILD)/emulated/korvane-render

test-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WITH_JUCE=OFF -DKORVANE_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j$(JOBS) --target korvane_engine_tests
	@ctest --test-dir build-asan --output-on-failure -j$(JOBS)

test-tsan: tsan-build
	@$(TSAN_BATTERY)

tsan-build: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TSAN=ON >/dev/null
	@cmake --build build-tsan -j$(JOBS) --target korvane-validate

demo: build
	@bash scripts/demo $(BUILD)/bin/korvane-render
	@echo "VST3:       $(ARTEFACTS)/VST3/Korvane.vst3"
	@echo "LV2:        $(ARTEFACTS)/LV2/Korvane.lv2"
	@echo "Standalone: $(ARTEFACTS)/Standalone/Korvane"
	@echo "Renderer:   $(BUILD)/bin/korvane-render"

# Redraws the README's pictures of the factory presets into docs/ (installs sox and gnuplot);
# commit the images it wrote.
docs: build
	@bash scripts/docs $(BUILD)/bin/korvane-render

# Redraws the panel artwork into resources/; commit the images together with KnobArtwork.h.
artwork: configure
	@cmake --build $(BUILD) --target korvane-artwork -j$(JOBS)
	@$(BUILD)/bin/korvane-artwork resources

bench: build
	@$(BUILD)/bin/korvane_engine_bench
	@$(BUILD)/bin/korvane_bench

install: build
	@mkdir -p $(PREFIX_VST3) $(PREFIX_LV2) $(PREFIX_BIN)
	@rm -rf $(PREFIX_VST3)/Korvane.vst3 $(PREFIX_LV2)/Korvane.lv2
	@cp -r $(ARTEFACTS)/VST3/Korvane.vst3 $(PREFIX_VST3)/
	@cp -r $(ARTEFACTS)/LV2/Korvane.lv2 $(PREFIX_LV2)/
	@install -m 755 $(ARTEFACTS)/Standalone/Korvane $(PREFIX_BIN)/korvane
	@install -m 755 $(BUILD)/bin/korvane-render $(PREFIX_BIN)/korvane-render
	@mkdir -p "$(PREFIX_VST3_PRESETS)"
	@cp -r "$(VST3_PRESETS)/." "$(PREFIX_VST3_PRESETS)/"
	@(cd "$(VST3_PRESETS)" && find . -type f) > "$(PREFIX_VST3_PRESETS)/$(PRESET_LIST)"
	@echo "installed into $(PREFIX_VST3), $(PREFIX_LV2) and $(PREFIX_BIN)"

# Removes what install put there; user presets and saved projects stay.
uninstall:
	@rm -rf $(PREFIX_VST3)/Korvane.vst3 $(PREFIX_LV2)/Korvane.lv2
	@rm -f $(PREFIX_BIN)/korvane $(PREFIX_BIN)/korvane-render
	@if [ -f "$(PREFIX_VST3_PRESETS)/$(PRESET_LIST)" ]; then \
	  cd "$(PREFIX_VST3_PRESETS)" && xargs -d '\n' rm -f < $(PRESET_LIST) && rm -f $(PRESET_LIST) && \
	  find . -mindepth 1 -type d -empty -delete; \
	  rmdir "$(PREFIX_VST3_PRESETS)" "$(PREFIX_VST3)/presets/NORVE AUDIO" 2>/dev/null || true; \
	fi
	@echo "removed Korvane from $(PREFIX_VST3), $(PREFIX_LV2) and $(PREFIX_BIN)"

# The Debian package of everything `make install` installs, system-wide below /usr.
package: build
	@cmake --build $(BUILD) --target package
	@ls $(BUILD)/korvane_*.deb

# The same package for arm64, cross-built in $(ARM64_BUILD) and checked as the amd64 one is in
# `make test`. What that build runs of its own comes from the native build, made first
# (cmake/NativeTools.cmake says why).
package-arm64: build
	@KORVANE_ARM64=1 bash scripts/bootstrap
	@cmake -S . -B $(ARM64_BUILD) $(ARM64_CMAKE) -DKORVANE_NATIVE_BUILD=$(abspath $(BUILD)) >/dev/null
	@cmake --build $(ARM64_BUILD) -j$(JOBS) --target package
	@ctest --test-dir $(ARM64_BUILD) -R '^debian_package$$' --output-on-failure
	@ls $(ARM64_BUILD)/korvane_*_arm64.deb

# fuzz: builds every libFuzzer target of fuzz/ with clang, ASan and UBSan in $(FUZZ_BUILD) and runs
# each for FUZZ_SECONDS (a smoke run by default), keeping what they find in fuzz-out/.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_SANITIZE=ON -DKORVANE_FUZZ=ON -DKORVANE_WERROR=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS) --target korvane_fuzzers
	@for f in $(FUZZERS); do mkdir -p fuzz-out/$$f && \
	  $(FUZZ_BUILD)/bin/korvane_$${f}_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=fuzz-out/$$f- fuzz-out/$$f $$(ls -d fuzz/corpus/$$f 2>/dev/null) || exit 1; done

clean:
	@rm -rf $(BUILD) build-asan build-tsan $(CLANG_BUILD) demo
