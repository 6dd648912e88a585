# Short commands over the CMake presets. Every target installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: deps tools test test-asan test-tsan build release bench format tidy clean play play-headless goldens

deps:
	@bash scripts/install-deps.sh

tools:
	@bash scripts/install-deps.sh --tools

define preset_build
	cmake --preset $(1) >/dev/null
	cmake --build --preset $(1) -j $(JOBS)
endef

build: deps
	$(call preset_build,dev)

test: deps
	$(call preset_build,dev)
	ctest --preset dev

# The game's window on the local stand-ins it starts itself. Without a display it says so and plays the
# headless computer match instead.
play: deps
	$(call preset_build,dev)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./build/dev/apps/palace/palace; \
	else \
	  echo "make play: no display (DISPLAY is not set); playing the headless computer match instead"; \
	  ./build/dev/apps/palace-testbed/palace-testbed --mode classic --seats 4; \
	fi

# A whole Classic match between four computer players through the in-app server, printed as it happens.
play-headless: deps
	$(call preset_build,release)
	./build/release/apps/palace-testbed/palace-testbed --mode classic --seats 4

test-asan: deps
	$(call preset_build,asan)
	ctest --preset asan

test-tsan: deps
	$(call preset_build,tsan)
	ctest --preset tsan

release: deps
	$(call preset_build,release)

# Renews the golden screenshots under tests/golden/ from the dev build (dummy video driver, software
# renderer). Look at the new pictures before committing them.
goldens: deps
	$(call preset_build,dev)
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PALACE_RENEW_GOLDENS=1 \
	  ./build/dev/tests/palace_platform_tests --gtest_filter='WidgetGalleryScreen.*'
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PALACE_RENEW_GOLDENS=1 \
	  ./build/dev/tests/palace_client_tests --gtest_filter='*SharedDialogScreen*'

bench: release
	./build/release/bench/palace_bench

format: tools
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Static analysis of the engine, the programs and the tools with the checks of .clang-tidy (tests/ has
# its own relaxed set). Needs the dev build's compile commands; takes a while on the whole tree.
tidy: deps tools
	cmake --preset dev >/dev/null
	run-clang-tidy -p build/dev -quiet -j $(JOBS) '$(CURDIR)/(engine|apps|tools)/'

clean:
	rm -rf build
