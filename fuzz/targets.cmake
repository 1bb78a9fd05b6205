# The fuzz targets and the libraries each one reads through; shared by the
# libFuzzer build (fuzz/) and the corpus replay (tests/reliability/).
set(VD_FUZZ_TARGETS config_record caller_line user_base old_config number_parse date_parse key_decoder jam_base)
set(VD_FUZZ_LIBS_config_record vd_common)
set(VD_FUZZ_LIBS_caller_line vd_generator)
set(VD_FUZZ_LIBS_user_base vd_generator)
set(VD_FUZZ_LIBS_old_config vd_converter)
set(VD_FUZZ_LIBS_number_parse vd_editor_util)
set(VD_FUZZ_LIBS_date_parse vd_editor_util)
set(VD_FUZZ_LIBS_key_decoder vd_terminal)
set(VD_FUZZ_LIBS_jam_base vd_generator)
