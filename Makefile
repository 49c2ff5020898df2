# The two commands of the README:
#   make run    start the program on the bundled default repository
#   make test   install what is missing, build the checking configuration (clang, AddressSanitizer and
#               UndefinedBehaviorSanitizer, fuzzer coverage) and run every test and fuzz target from it
# `make run` and the benchmarks use the optimised build in $(BUILD), and so do
#   make install [PREFIX=/usr/local] [DESTDIR=...]   install the program under the prefix
#   make deb                                         the Debian package, in $(BUILD)/packages
BUILD ?= build
JOBS  ?= $(shell nproc)
DEBS  := build-essential cmake ninja-build ccache pkg-config googletest libgtest-dev libgmock-dev \
         libbenchmark-dev qt6-base-dev libgl-dev fonts-liberation libsqlite3-dev libexpat1-dev \
         libace-dev libminizip-dev zlib1g-dev lua5.4 liblua5.4-dev libssl-dev libpq-dev postgresql \
         xvfb openbox libx11-dev libxcb1-dev libxtst-dev libxext-dev libxfixes-dev libpng-dev qt6-qpa-plugins python3 \
         zbar-tools libzbar-dev poppler-utils dbus-daemon locales tj3 dpkg-dev file
CMAKE_FLAGS ?=
# The checking build of `make test` (see .ci/test) and what it needs beyond DEBS.
CHECK_BUILD ?= build-check
DEBS_EXTRA ?=
# A unity build compiles each target's sources a few at a time as one file: about half the compile time.
UNITY ?= ON
PREFIX ?= /usr/local

.PHONY: deps configure build test run clean install deb

deps:
	@missing=$$(for p in $(DEBS) $(DEBS_EXTRA); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:" $$missing; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "missing packages (install them as root): $$missing"; exit 1; \
	  fi; \
	fi
	@# The tests run under an Italian locale too, and read numbers under a German one.
	@for l in it_IT de_DE; do \
	  locale -a 2>/dev/null | grep -qx "$$l.utf8" && continue; \
	  if [ "$$(id -u)" = 0 ]; then localedef -i $$l -f UTF-8 $$l.UTF-8; \
	  else echo "missing locale $$l.UTF-8 (make it as root: localedef -i $$l -f UTF-8 $$l.UTF-8)"; exit 1; fi; \
	done

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_UNITY_BUILD=$(UNITY) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test:
	@BUILD=$(CHECK_BUILD) JOBS=$(JOBS) UNITY=$(UNITY) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash .ci/test

run: build
	@if [ -x $(BUILD)/bin/vqQARTA1 ]; then \
	  if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    export QT_QPA_PLATFORM=offscreen; \
	    export VQ_SHOT_DIR="$${VQ_SHOT_DIR:-$(abspath $(BUILD))/shots}"; \
	  fi; \
	  $(BUILD)/bin/vqQARTA1 $(ARGS); \
	else \
	  echo "The program is not built yet: only the platform libraries and their tests exist."; \
	fi

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/packages/*.deb

clean:
	rm -rf $(BUILD)
