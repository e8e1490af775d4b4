# The two set-up commands: `make run` and `make test`. Both install what they need first.
.PHONY: run test deps build demo bench fuzz format screenshots package

deps:
	@bash tools/install-deps.sh

build: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug

run: build
	bash tools/run.sh build/debug/bin

demo: build
	build/debug/bin/larkspindle-demo

# Every window in its named states, light and dark, to build/screenshots/*.png.
screenshots: build
	bash tools/screenshots.sh build/debug/bin

test: deps
	bash tools/test.sh

# A Debian package of a Release build: build/release/larkspindle_VERSION_ARCH.deb.
package: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target larkspindle
	cd build/release && cpack

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	bash tools/bench.sh build/release/bin

fuzz: deps
	FUZZ_SECONDS=$${FUZZ_SECONDS:-300} bash tools/fuzz.sh

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
