# Drives CMake. `make` builds the release binaries, `make test` a sanitized build with every
# test, `make run` starts the program on a demo data folder,
# `make chart-example` redraws the README's chart from the demo data, `make page-example` its
# page.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where make install puts the files when no PREFIX is given.
DEFAULT_PREFIX := /usr/local

RELEASE := $(BUILD)/release
TESTBUILD := $(BUILD)/test
FUZZBUILD := $(BUILD)/fuzz
FUZZ_TIME ?= 300
WALK_KEYS ?= 100000
WALK_SEEDS ?= 8

.PHONY: all release test run bench fuzz walk install format clean chart-example man page-example \
	deb uninstall

all: release

# The distribution's hardening flags, where dpkg-buildflags is installed: the fortified C
# library, the stack protector, read-only relocations and immediate binding (PIE is the
# compiler's default). The release build keeps its own -O and leaves out -g.
BUILDFLAGS = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1) 2>/dev/null)
HARDENED_CXX = $(filter-out -g -O%,$(call BUILDFLAGS,CPPFLAGS) $(call BUILDFLAGS,CXXFLAGS))
HARDENED_C = $(filter-out -g -O%,$(call BUILDFLAGS,CPPFLAGS) $(call BUILDFLAGS,CFLAGS))
HARDENED_LD = $(call BUILDFLAGS,LDFLAGS)
HARDENED = $(if $(HARDENED_LD),with the hardening flags of dpkg-buildflags,without hardening \
	flags (dpkg-buildflags is not installed))

# The release build links curses, libstdc++ and libgcc into torvex, which starts it as fast as a
# bare curses program; the Debian package links the system's shared libraries, as Debian wants
# (see deb).
release:
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTORVEX_TESTS=OFF \
	  -DTORVEX_STATIC_CURSES=ON -DTORVEX_STATIC_RUNTIME=ON \
	  -DCMAKE_CXX_FLAGS="$(HARDENED_CXX)" -DCMAKE_EXE_LINKER_FLAGS="$(HARDENED_LD)" >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

test:
	@cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DTORVEX_SANITIZE=ON -DTORVEX_TESTS=ON >/dev/null
	@cmake --build $(TESTBUILD) -j $(JOBS)
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz FUZZ_TIME=4; \
	else echo "clang++ is not installed: no fuzzing"; fi
	@cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

run: release
	@if [ ! -d demo ]; then $(RELEASE)/torvex-data init --demo demo; fi
	@cd demo && ../$(RELEASE)/torvex

# The benchmarks, then the figures against bare curses programs linked as each build is (the
# release build and one built as the package is), then every command against /bin/true.
bench:
	@cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DTORVEX_TESTS=OFF -DTORVEX_BENCH=ON \
	  -DTORVEX_STATIC_CURSES=ON -DTORVEX_STATIC_RUNTIME=ON -DCMAKE_CXX_FLAGS="$(HARDENED_CXX)" \
	  -DCMAKE_C_FLAGS="$(HARDENED_C)" -DCMAKE_EXE_LINKER_FLAGS="$(HARDENED_LD)" >/dev/null
	@cmake --build $(BUILD)/bench -j $(JOBS)
	@$(BUILD)/bench/bench/torvex_bench
	@$(BUILD)/bench/bench/torvex_floor
	@$(BUILD)/bench/bench/torvex_commands

# The example picture of the README, drawn from the demo data.
chart-example: release
	@rm -rf $(BUILD)/chart-example
	@$(RELEASE)/torvex-data init --demo $(BUILD)/chart-example >/dev/null
	@mkdir -p docs
	@$(RELEASE)/torvex-data chart $(BUILD)/chart-example --date 11/30/26 --months 60 --index \
		--output docs/demo-chart.svg
	@echo "Wrote docs/demo-chart.svg"

# The example page of the README: the whole demo record on one HTML page.
page-example: release
	@rm -rf $(BUILD)/page-example
	@$(RELEASE)/torvex-data init --demo $(BUILD)/page-example >/dev/null
	@mkdir -p docs
	@$(RELEASE)/torvex-data page $(BUILD)/page-example --date 2026-11-30 --output docs/demo-page.html
	@echo "Wrote docs/demo-page.html"

# torvex-data(1)'s COMMANDS section and the bash completions, made anew from the commands'
# descriptions (the ones --help prints); a test fails while a file is behind them.
man: release
	@cmake --build $(RELEASE) -j $(JOBS) --target torvex-mangen
	@$(RELEASE)/torvex-mangen man/torvex-data.1 completions

# The fuzzers (clang, libFuzzer with the sanitizers) of the loader, the quote reader and the
# three CSV imports, FUZZ_TIME seconds each (make test runs each for 4).
fuzz:
	@cmake -S . -B $(FUZZBUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTORVEX_FUZZ=ON -DTORVEX_TESTS=OFF >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS) --target torvex_loader_fuzz torvex_quotes_fuzz \
	  torvex_prices_fuzz torvex_dividends_fuzz torvex_funds_fuzz torvex_trades_fuzz torvex_fuzz_seeds \
	  -- --no-print-directory
	@bash fuzz/run.sh $(FUZZBUILD) $(FUZZ_TIME)

# The long random walk of keys through every screen: WALK_KEYS keys for each of WALK_SEEDS seeds.
walk:
	@cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DTORVEX_SANITIZE=ON -DTORVEX_TESTS=ON >/dev/null
	@cmake --build $(TESTBUILD) -j $(JOBS) --target torvex_tests
	@TORVEX_WALK_KEYS=$(WALK_KEYS) TORVEX_WALK_SEEDS=$(WALK_SEEDS) \
	  $(TESTBUILD)/tests/torvex_tests --gtest_filter='WalkTest.*'

# DESTDIR stages the install under a folder of its own (as a package build does); PREFIX is where
# the files will live. Both are used as typed, blanks and all. Each install is recorded, one
# record for each DESTDIR and PREFIX, for uninstall. The folders it makes are 0755 and its files
# 0644 or 0755, whatever the umask.
install: release
	@umask 022 && sh packaging/installed.sh install $(RELEASE) $(DEFAULT_PREFIX) \
	  "curses, libstdc++ and libgcc linked in, $(HARDENED)"

# Removes exactly the files that `make install` put in place under the DESTDIR and PREFIX given
# (either may be left out while only one install fits), and no file that was put there since or
# that a package owns; then its own folder of documents when it is empty.
uninstall:
	@sh packaging/installed.sh uninstall $(RELEASE) $(DEFAULT_PREFIX)

# The Debian package, made by CPack in $(BUILD)/deb from a build of its own with Debian's build
# flags (hardening: fortify, the stack protector, relro and bind-now) that links the shared
# curses, libstdc++ and libgcc (a package must not carry a copy of a library Debian ships).
# Its version is the commit's (packaging/version.sh). It is reproducible: the time stamps are
# the commit's (SOURCE_DATE_EPOCH, unless given), the paths of the sources and of the build are
# mapped away, and it is packed under umask 022 (folders 0755, the files 0644 or 0755, and the
# same modes in the ar headers, whatever the builder's umask).
PACKAGEBUILD := $(BUILD)/package
DEB_FLAG = $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
deb:
	@umask 022; \
	epoch=$${SOURCE_DATE_EPOCH:-$$(sh packaging/version.sh . 0 | sed -n 's/^epoch=//p')}; \
	export SOURCE_DATE_EPOCH=$$epoch; \
	cmake -S . -B $(PACKAGEBUILD) -DCMAKE_BUILD_TYPE=None -DTORVEX_TESTS=OFF \
	  -DTORVEX_STATIC_CURSES=OFF -DTORVEX_STATIC_RUNTIME=OFF \
	  -DCMAKE_CXX_FLAGS="$(call DEB_FLAG,CPPFLAGS) $(call DEB_FLAG,CXXFLAGS) -DNDEBUG \
	    -ffile-prefix-map=$(abspath $(PACKAGEBUILD))=build" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(call DEB_FLAG,LDFLAGS)" >/dev/null && \
	cmake --build $(PACKAGEBUILD) -j $(JOBS) && \
	rm -rf $(BUILD)/deb && cd $(PACKAGEBUILD) && cpack -G DEB -B $(abspath $(BUILD))/deb >/dev/null
	@echo "Wrote $$(ls $(BUILD)/deb/torvex_*.deb)"

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD)
