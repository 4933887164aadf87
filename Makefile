# Two commands do all set-up on a fresh Debian 12 machine, as root:
#   make run   builds and starts the program on build/bin/mcm.key (made from the starter data when missing)
#   make test  builds and runs every test, headless
# and one measures speed (never part of make test):
#   make bench runs the benchmarks on generated databases of 1k, 100k and 1M recipes
# Debian packages are installed only when missing, so a second run starts at once.

BUILD      ?= build
BIN        := $(BUILD)/bin
DATABASE   := $(BIN)/mcm.key
SOURCES    := $(BUILD)/sources
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES := cmake make g++ qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev libbenchmark-dev libsqlite3-dev
RUN_PACKAGES   := fonts-arphic-uming fonts-wqy-microhei
DATA_PACKAGES  := unzip
TEST_PACKAGES  := zip unzip poppler-utils fonts-arphic-uming
BENCH_PACKAGES := xvfb pkg-config libxcb1-dev libxcb-damage0-dev
BENCH_ARGS     ?=

.PHONY: all run test bench build database deps-build deps-run deps-data deps-test deps-bench clean

all: build

# apt-get update runs once, and only when something has to be installed.
define install_missing
	@missing=""; \
	for p in $(1); do \
		dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))

deps-test:
	$(call install_missing,$(TEST_PACKAGES))

deps-bench:
	$(call install_missing,$(BENCH_PACKAGES))

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

# Any npm will do, Debian's or one that came with another Node.js, which Debian's npm package would conflict with.
deps-data:
	$(call install_missing,$(DATA_PACKAGES) $(if $(shell command -v npm),,npm))

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps-build $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Never over an existing database: it holds the user's own recipes and favourites.
database: build
	@if [ ! -f $(DATABASE) ]; then \
		$(MAKE) --no-print-directory deps-data && \
		bash tools/starterdb/fetch-sources.sh $(SOURCES) && \
		$(BIN)/pomvale-starterdb \
			--sr24 $(SOURCES)/cronometer/usr/share/cronometer/usda_sr24.jar \
			--recipes $(SOURCES)/howtocook/package/all_recipes.json \
			--data data/starter \
			--output $(DATABASE); \
	fi

run: deps-run database
	$(BIN)/pomvale

test: deps-test build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# cmake runs again so that a build folder configured before the packages came finds them now.
bench: deps-build deps-run deps-bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)
	$(BIN)/pomvale-benchmarks $(BENCH_ARGS)
	$(BIN)/pomvale-startup-benchmarks $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)
