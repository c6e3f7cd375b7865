# Fuzz targets of the image decoders, one per format (the signature is stamped on the input), the
# detection path, and the software block decoders. Each replays its corpus in the test build.
set(ENGINE_IMAGE_FUZZ_FORMATS auto png jpeg tiff pvr pkm dds ktx)
set(signature 0)
foreach(format IN LISTS ENGINE_IMAGE_FUZZ_FORMATS)
  velmora_fuzzer(fuzz_engine_image_${format} SOURCES fuzz/ImageDecoderFuzzer.cpp LIBS engine_renderer)
  foreach(target fuzz_engine_image_${format} fuzz_engine_image_${format}_replay)
    if(TARGET ${target})
      target_compile_definitions(${target} PRIVATE IMAGE_FUZZ_SIGNATURE=${signature})
    endif()
  endforeach()
  math(EXPR signature "${signature} + 1")
endforeach()
velmora_fuzzer(fuzz_engine_block_decoders SOURCES fuzz/BlockDecoderFuzzer.cpp LIBS engine_renderer)
