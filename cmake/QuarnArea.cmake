# One static library per area. An area is one folder or a set of whole
# folders, each taken without its subfolders (a subfolder is an area of its
# own, or a "Testing" folder of test support). In each folder, FooTests.cpp
# files go into the area's one test binary and FooBenchmark.cpp files into its
# one benchmark program; every other .cpp/.c file is the library.
#
#   quarn_area(Name
#              FOLDERS <folders from the repository root>
#              LINKS <areas and libraries below it>
#              TEST_LINKS <extra libraries of its tests and benchmarks>)
#
# The library links only what LINKS names, and its tests link only the
# library (with what it links), the test entry point and TEST_LINKS, so the
# linker refuses a call into an area above.
function(quarn_area NAME)
  cmake_parse_arguments(A "" "" "FOLDERS;LINKS;TEST_LINKS" ${ARGN})
  set(all)
  foreach(folder IN LISTS A_FOLDERS)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "area ${NAME}: no folder ${folder}")
    endif()
    file(GLOB found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(lib_srcs ${all})
  list(FILTER lib_srcs EXCLUDE REGEX "(Tests|Benchmark)\\.cpp$")
  set(test_srcs ${all})
  list(FILTER test_srcs INCLUDE REGEX "Tests\\.cpp$")
  set(bench_srcs ${all})
  list(FILTER bench_srcs INCLUDE REGEX "Benchmark\\.cpp$")

  if(NOT lib_srcs)
    message(FATAL_ERROR "area ${NAME} has no sources")
  endif()
  add_library(Quarn${NAME} STATIC ${lib_srcs})
  quarn_batch_library(Quarn${NAME})
  target_include_directories(Quarn${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(Quarn${NAME} PUBLIC ${A_LINKS})
  quarn_record_layer(${NAME} FOLDERS ${A_FOLDERS} LINKS ${A_LINKS} TEST_LINKS ${A_TEST_LINKS})

  if(test_srcs)
    add_executable(${NAME}Tests ${test_srcs})
    target_link_libraries(${NAME}Tests PRIVATE Quarn${NAME} QuarnTestMain ${A_TEST_LINKS} GTest::gmock)
    set_target_properties(${NAME}Tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    quarn_speed_up_tests(${NAME}Tests)
    set(discovered_properties TIMEOUT 300)
    if(QUARN_SANITIZE MATCHES "thread" AND NAME STREQUAL "Shell")
      # The shell's tests start the player on the sample, whose shaders alone
      # bring the GL driver's compiler past the deadlock detector's limit of
      # 64 held locks (see quarn_add_whole_program_test): they run without it.
      list(APPEND discovered_properties ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append::detect_deadlocks=0")
    endif()
    gtest_discover_tests(${NAME}Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${discovered_properties})
    quarn_add_whole_program_test(${NAME}Tests)
  endif()
  if(bench_srcs)
    add_executable(${NAME}Benchmarks ${bench_srcs})
    target_link_libraries(${NAME}Benchmarks PRIVATE Quarn${NAME} QuarnBenchmarkMain ${A_TEST_LINKS}
                          benchmark::benchmark)
    set_target_properties(${NAME}Benchmarks PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    quarn_speed_up_tests(${NAME}Benchmarks KEEP_OPTIMIZATION)
    quarn_add_benchmark_order_test(${NAME}Benchmarks)
  endif()
endfunction()

# A benchmark program gets the case <program>.AnyOrder: each of its
# benchmarks run once, as briefly as the library allows, in an order
# shuffled for the run (--benchmark_enable_random_interleaving, as
# Tools/run-benchmarks.py measures), so that a benchmark that needs what
# another one left behind, or leaves behind what breaks another, fails in CI
# rather than aborting a measuring run now and then. It measures nothing.
function(quarn_add_benchmark_order_test TARGET)
  add_test(NAME ${TARGET}.AnyOrder
           COMMAND $<TARGET_FILE:${TARGET}> --benchmark_min_time=0.001 --benchmark_repetitions=1
                   --benchmark_enable_random_interleaving=true
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Under the address sanitizer the case checks leaks too, as the test
  # programs' cases do: a world a benchmark keeps for the rest of the program
  # is torn down when the benchmarks have run, before the runtime's clean-ups
  # (Runtime/Core/Testing/BenchmarkWorlds.h).
  set_tests_properties(${TARGET}.AnyOrder PROPERTIES TIMEOUT 600)
endfunction()

# Besides a case per test (gtest_discover_tests), a test program gets the
# case <program>.WholeProgramShuffled: every test of it in one process, in
# an order shuffled with a seed drawn for the run and printed
# (cmake/RunTestProgramShuffled.sh; QUARN_TEST_SEED picks the seed), so that
# a test depending on another one, or on running alone, fails in CI and its
# order can be replayed.
function(quarn_add_whole_program_test TARGET)
  add_test(NAME ${TARGET}.WholeProgramShuffled
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/RunTestProgramShuffled.sh $<TARGET_FILE:${TARGET}>
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${TARGET}.WholeProgramShuffled PROPERTIES TIMEOUT 600)
  if(QUARN_SANITIZE MATCHES "thread")
    # The GL driver's shader compiler (llvmpipe's LLVM, not instrumented)
    # leaves ThreadSanitizer a lock it counts as held by the drawing thread
    # for every shader it compiles (taken in llvm::MCJIT::setObjectCache); a
    # program that draws in many tests reaches the deadlock detector's fixed
    # limit of 64 held locks and the run aborts. The whole-program case runs
    # without the deadlock detector; each test's own case keeps it.
    set_tests_properties(${TARGET}.WholeProgramShuffled PROPERTIES
                         ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append::detect_deadlocks=0")
  endif()
endfunction()

# Build speed. Test and benchmark code is most of the lines the build
# compiles: it is built for speed of compilation (several test files per
# translation unit, light optimisation, line-table debug information), the
# engine libraries for speed of running (-O2, full debug information).
# Benchmark programs are batched but keep the libraries' optimisation: the
# engine's inline hot paths (map finds, transfer templates, invokers) are
# compiled into them, and their figures must be those of the shipped code.
# QUARN_FAST_TEST_BUILD=OFF builds tests like the libraries, one file at a time.
#
# Precompiled headers were measured and left out: with GCC on this project a
# parallel build loading a 55-120 MB header per file spent more time in the
# kernel than parsing saved (a clean build took 1.7 times as long).
option(QUARN_FAST_TEST_BUILD "Build tests and benchmarks in batches, lightly optimised" ON)
set(QUARN_UNITY_BATCH_SIZE 16 CACHE STRING "Test files compiled together in one translation unit")

# Test files left out of the batches: they define test doubles under the
# names of engine classes or of shared fixtures (Material, Texture,
# TestAsset, ...) because the class registry records those names, and two
# such files cannot share a translation unit; and test files that include
# headers whose names clash with those of other headers of their area's tests
# (the shader sheets' and the textures' texture dimension names; OpenSSL's
# "UI" beside the engine's namespace of that name).
set(QUARN_UNITY_SKIP
  Game/Behaviours/PlaySessionReportTests.cpp
  Runtime/Camera/GraphicsHelperTests.cpp
  Runtime/Files/AssetBundles/BundleDownloadTests.cpp
  Runtime/Network/WebRequest/DownloadHandlerTests.cpp
  Runtime/Network/WebRequest/WebTransportTests.cpp
  Runtime/Network/WebRequest/WWWTests.cpp
  Runtime/Network/WebRequest/QuarnWebRequestTests.cpp
  Runtime/Network/CloudServices/RestClientTests.cpp
  Runtime/Network/CloudServices/DataDispatcherTests.cpp
  Runtime/Network/CloudServices/DataDispatcherBenchmark.cpp
  Runtime/Network/Connect/QuarnConnectClientTests.cpp
  Runtime/Network/Connect/HardwareStatisticsTests.cpp
  Runtime/Network/Connect/CloudExceptionReporterTests.cpp
  Classes/PlayerConnectReportsTests.cpp
  Runtime/Network/CloudServices/CloudServiceHandlerTests.cpp
  Runtime/ScriptingAPI/WebTestServerTests.cpp
  Runtime/ScriptingAPI/AnalyticsBindingsTests.cpp
  Runtime/ScriptingAPI/CullingGroupBindingsTests.cpp
  Runtime/GfxDevice/opengles/RenderTextureGLESContextTests.cpp
  Runtime/GfxDevice/opengles/ProgramConstantsGLESContextTests.cpp
  Runtime/Serialize/Loading/BuiltinResourceManagerTests.cpp
  Runtime/Serialize/Loading/GarbageCollectSharedAssetsTests.cpp
  Runtime/Serialize/Loading/ObjectLoadingTests.cpp
  Runtime/Serialize/Loading/PreloadManagerOperationTests.cpp
  Runtime/Serialize/Loading/ResourceManagerTests.cpp)

# The engine libraries are compiled several files per translation unit too
# (the headers they share are parsed once per batch instead of once per file),
# which halves the processor time of a clean build of the player. Files whose
# file-local names (anonymous-namespace helpers, constants, call typedefs)
# clash with those of another file of their library are compiled on their own.
# QUARN_BATCH_LIBRARIES=OFF compiles every library file on its own.
option(QUARN_BATCH_LIBRARIES "Compile the engine libraries in batches of files" ON)
set(QUARN_LIBRARY_BATCH_SIZE 16 CACHE STRING "Library files compiled together in one translation unit")
set(QUARN_LIBRARY_BATCH_SKIP
  Classes/QuarnAppController.cpp
  Classes/SdlLifeCycle.cpp
  Classes/ShellExceptionHandlers.cpp
  Kits/Audio/AudioChannel.cpp
  Kits/Audio/AudioCompressed.cpp
  Kits/Audio/AudioSampleBank.cpp
  Kits/Audio/AudioSound.cpp
  Kits/ManagedRuntime/ManagedMetadata.cpp
  Kits/Shell/ShellVendorIdentifier.cpp
  Runtime/Camera/RenderLoops/CameraRenderLoop.cpp
  Runtime/Camera/RenderLoops/DeferredLights.cpp
  Runtime/Camera/RenderLoops/DeferredShading.cpp
  Runtime/Camera/RenderLoops/LegacyDeferredLighting.cpp
  Runtime/Core/Memory/TLSF.cpp
  Runtime/Core/SceneManager/PlayerSceneLoading.cpp
  Runtime/Core/Transform/Transform.cpp
  Runtime/Core/Utilities/SpookyHash.cpp
  Runtime/Core/Utilities/UTF16String.cpp
  Runtime/Files/Archive/ArchiveWriter.cpp
  Runtime/Files/AssetBundles/BundleCache.cpp
  Runtime/GfxDevice/GfxDevice.cpp
  Runtime/GfxDevice/GpuProgram.cpp
  Runtime/Lighting/LightmapSettingsServices.cpp
  Runtime/Lighting/Lights/RenderSettings.cpp
  Runtime/Lighting/Lights/SharedLightData.cpp
  Runtime/Meshes/TransformBatchVertices.cpp
  Runtime/Player/PlayerLoopServices.cpp
  Runtime/Player/PlayerScriptingServices.cpp
  Runtime/ScriptingAPI/TransformBindings.cpp
  Runtime/Serialize/Loading/AsyncReadRequest.cpp
  Runtime/Shaders/ShaderProgram.cpp
  Runtime/Text/FontFaces.cpp
  Runtime/Textures/Texture2D.cpp
  Runtime/Textures/Texture2DAsyncUpload.cpp
  Runtime/Textures/TextureFormat.cpp
  ScriptingAPI/CoreClasses.cpp
  ScriptingAPI/EngineObject.cpp
  ScriptingAPI/Input.cpp
  ScriptingAPI/ManagedGameObject.cpp
  ScriptingAPI/ManagedMaterial.cpp
  ScriptingAPI/ManagedMesh.cpp
  ScriptingAPI/ManagedRenderer.cpp
  ScriptingAPI/ManagedResources.cpp
  ScriptingAPI/ManagedPhysics2D.cpp
  ScriptingAPI/ManagedRigidbody2D.cpp
  ScriptingAPI/ManagedScenes.cpp
  ScriptingAPI/ManagedTransform.cpp
  ScriptingAPI/MathClasses.cpp
  ScriptingAPI/RotationValues.cpp
  ScriptingAPI/SceneManagerEvents.cpp
  ScriptingAPI/Screen.cpp
  ScriptingAPI/ScriptingAttributes.cpp
  ScriptingAPI/TouchScreenKeyboard.cpp
  Tools/DataBuilder/GlobalManagersBuilder.cpp
  Tools/SampleData/SampleLitScene.cpp
  Runtime/Animation/Human/HumanPose.cpp
  Runtime/Animation/Human/HumanRetarget.cpp
  Runtime/Animation/Human/HumanIK.cpp
  Runtime/Animation/Human/HumanClip.cpp
  Runtime/Animation/Evaluation/AvatarHumanoidSteps.cpp
  )

function(quarn_batch_library TARGET)
  if(QUARN_BATCH_LIBRARIES AND QUARN_LIBRARY_BATCH_SIZE GREATER 1)
    set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARN_LIBRARY_BATCH_SIZE})
    foreach(file IN LISTS QUARN_LIBRARY_BATCH_SKIP)
      set_property(SOURCE ${PROJECT_SOURCE_DIR}/${file} TARGET_DIRECTORY ${TARGET}
                   PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
endfunction()

function(quarn_speed_up_tests TARGET)
  cmake_parse_arguments(A "KEEP_OPTIMIZATION" "" "" ${ARGN})
  if(QUARN_FAST_TEST_BUILD)
    if(QUARN_UNITY_BATCH_SIZE GREATER 1)
      set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARN_UNITY_BATCH_SIZE})
      foreach(file IN LISTS QUARN_UNITY_SKIP)
        set_property(SOURCE ${PROJECT_SOURCE_DIR}/${file} TARGET_DIRECTORY ${TARGET}
                     PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endforeach()
    endif()
    # Replaces the build type's -O2 -g for these files only; later options win.
    if(NOT A_KEEP_OPTIMIZATION)
      target_compile_options(${TARGET} PRIVATE -Og -g1)
    endif()
  endif()
endfunction()

# Records an area (or a tool library) for the layering check: its folders
# (with their "Testing" subfolders as its test support) and the project
# libraries it and its tests link.
function(quarn_record_layer NAME)
  cmake_parse_arguments(A "" "" "FOLDERS;LINKS;TEST_LINKS" ${ARGN})
  set(folders)
  if(NAME STREQUAL "Base")
    list(APPEND folders Runtime/Core/Testing) # the test entry points and their support
  endif()
  foreach(folder IN LISTS A_FOLDERS)
    list(APPEND folders ${folder})
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/Testing)
      list(APPEND folders ${folder}/Testing)
    endif()
  endforeach()
  set(links)
  foreach(link IN LISTS A_LINKS)
    if(link MATCHES "^Quarn(.+)$")
      list(APPEND links ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(test_links)
  foreach(link IN LISTS A_TEST_LINKS)
    if(link MATCHES "^Quarn(.+)$")
      list(APPEND test_links ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN folders "," folders)
  list(JOIN links "," links)
  list(JOIN test_links "," test_links)
  set_property(GLOBAL APPEND PROPERTY QUARN_LAYERS "${NAME}|${folders}|${links}|${test_links}")
endfunction()

# Writes the recorded areas and registers the layering check as a test.
function(quarn_add_layer_check)
  get_property(layers GLOBAL PROPERTY QUARN_LAYERS)
  list(JOIN layers "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}\n")
  add_test(NAME Layers.IncludesFollowTheLinkGraph
           COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_BINARY_DIR}/layers.txt -DROOT=${PROJECT_SOURCE_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
endfunction()
