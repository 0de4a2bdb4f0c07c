# The two commands of the README: `make run` and `make test`.
BUILD ?= build
# The unit tests and fuzz targets once more, built by clang with the sanitizers.
SANITIZED ?= build-asan
JOBS ?= $(shell nproc)
# How long `make fuzz` runs each fuzz target.
FUZZ_SECONDS ?= 600

.PHONY: deps configure program build sanitized run test fuzz clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD)

# The program alone (with its icons): what `make run` needs, without the tests,
# benchmarks and tools of a full build.
program: configure
	cmake --build $(BUILD) --target welm -j $(JOBS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

sanitized: deps
	CXX=clang++ cmake -S . -B $(SANITIZED) -DWELM_SANITIZE=ON
	cmake --build $(SANITIZED) -j $(JOBS)

run: program
	./$(BUILD)/welm

test: build sanitized
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZED) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz: sanitized
	cd $(SANITIZED) && WELM_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest -L fuzz --output-on-failure -j $(JOBS) \
	  --timeout $$(( $(FUZZ_SECONDS) + 300 ))

clean:
	rm -rf $(BUILD) $(SANITIZED)
