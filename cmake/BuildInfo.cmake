# The version and the desktop id, for the programs (core/build_info.h) and the
# files installed beside them.
set(TRAINRADIO_APP_ID org.example.trainradio)
set(TRAINRADIO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_info.h.in ${TRAINRADIO_GENERATED_DIR}/core/build_info.h @ONLY)
