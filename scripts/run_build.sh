# The build of the run command, shared by run.sh and test.sh (sourced): the programs only,
# optimised, in build/ for the user (test.sh makes it in build-release/).
run_build_options=(-DCMAKE_BUILD_TYPE=Release -DTQZ_BUILD_TESTS=OFF -DTQZ_BUILD_BENCH=OFF)
