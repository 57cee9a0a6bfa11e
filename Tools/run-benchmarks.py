#!/usr/bin/env python3
"""Runs every benchmark program of a build and prints one table of ratios
against their in-run baselines.

    python3 Tools/run-benchmarks.py [--build-dir build] [--repetitions 3]
                                    [--min-time 0.2] [--only PROGRAM ...]

Besides the *Benchmarks programs it runs the tool programs listed in TOOLS
(SpriteBenchmark, StartupBenchmark), which print their own engine-against-baseline
table. It prints the machine's core count and load average before and after.

Each row compares one benchmark ("what") with its baseline from the same
program run: the ratio is what's cost over the baseline's cost (below 1 is
faster than the baseline), from the medians of the repetitions. The cost is
the CPU time per iteration, or the real time for benchmarks that measure real
time (threads, waiting) or set their iterations' times themselves, or the inverse of the throughput when both report
bytes or items per second; rows of mode "cpu" compare processor time whatever
the benchmarks report. "limit" is the target the ratio must stay under
(or, for rows marked >=, at or above); the last column says whether it holds.
Programs are run one after the other; pairs are always measured in the same
process, their repetitions interleaved in a random order
(--benchmark_enable_random_interleaving), so that load from other work on the
machine affects both sides alike. Every row has a limit; a limit is set from
what the pair measures and is not widened because a loaded machine missed it.
"""
import argparse
import json
import os
import re
import subprocess
import tempfile
import sys

# (program, what, baseline, limit, mode). Names are Google Benchmark run
# names without the aggregate suffix. mode "time" compares the cost per
# iteration; "rate" compares throughput (bytes or items per second), as a
# fraction of the baseline's (the limit is then a lower bound); "cpu"
# compares the processor time per iteration even where both sides also
# report real time: for pairs run on several threads alike, whose real time
# a loaded machine stretches by how long it keeps their threads waiting for
# a processor rather than by what they do.
PAIRS = [
    # Labelled allocation and global new/delete against malloc/free.
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/16", "BM_CMallocFree/16", 1.5, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/64", "BM_CMallocFree/64", 1.5, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/256", "BM_CMallocFree/256", 1.5, "time"),
    ("BaseBenchmarks", "BM_NewDelete/16", "BM_CMallocFree/16", 1.5, "time"),
    ("BaseBenchmarks", "BM_NewDelete/64", "BM_CMallocFree/64", 1.5, "time"),
    ("BaseBenchmarks", "BM_NewDelete/256", "BM_CMallocFree/256", 1.5, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledBatch/Default/16", "BM_CMallocBatch/16", 1.5, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledBatch/Default/256", "BM_CMallocBatch/256", 1.5, "time"),
    # The same on four threads at once, in processor time (the real time of four threads
    # depends on whether the machine has four processors free for them).
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/16/real_time/threads:4", "BM_CMallocFree/16/real_time/threads:4", 1.5, "cpu"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/64/real_time/threads:4", "BM_CMallocFree/64/real_time/threads:4", 1.5, "cpu"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/256/real_time/threads:4", "BM_CMallocFree/256/real_time/threads:4", 1.5, "cpu"),
    ("BaseBenchmarks", "BM_NewDelete/16/real_time/threads:4", "BM_CMallocFree/16/real_time/threads:4", 1.5, "cpu"),
    ("BaseBenchmarks", "BM_NewDelete/64/real_time/threads:4", "BM_CMallocFree/64/real_time/threads:4", 1.5, "cpu"),
    ("BaseBenchmarks", "BM_NewDelete/256/real_time/threads:4", "BM_CMallocFree/256/real_time/threads:4", 1.5, "cpu"),
    ("BaseBenchmarks", "BM_FreeUnderWrongLabel", "BM_CMallocFree/64", 8.0, "time"),
    ("BaseBenchmarks", "BM_FallbackHeapPair/64", "BM_CMallocFree/64", 12.0, "time"),
    # The internal-call frame: a wrapper whose slot is filled against the
    # same native function called directly; the engine-object equality of
    # managed code on live objects against a plain reference comparison; a
    # Color property getter through the value form (a cleared local filled
    # through its address) against its native function called directly.
    ("ScriptingAPIBenchmarks", "BM_InternalCall_ResolvedWrapperCall", "BM_InternalCall_DirectNativeCall", 1.5, "time"),
    # 1,000 ad banners laid out through a rotation (the view notifications and each banner's layout) against the same centres in a plain loop.
    # 300 movie frames of 128 x 128 sampled into textures through the texture cache against the same frames read and uploaded with glTexSubImage2D.
    ("ShellBenchmarks", "BM_VideoFrames_SampledThroughTheTextureCache", "BM_VideoFrames_UploadedWithTexSubImage", 2.5, "time"),
    ("ShellBenchmarks", "BM_AdBanners_LaidOutThroughARotation", "BM_AdBanners_CentresInAPlainLoop", 50.0, "time"),
    # Game-centre answers drained one a frame against calling the answer method directly.
    ("ScriptingAPIBenchmarks", "BM_GameCenter_QueuedAnswersDrainedOneAFrame", "BM_GameCenter_DirectManagedCalls", 5.0, "time"),
    # 1,000 progress reports through the scripts' platform, the native layer and the stand-in against calling their callback.
    ("ScriptingAPIBenchmarks", "BM_GameCenter_ProgressReportsAnsweredByTheStandIn", "BM_GameCenter_ProgressCallbackCalledDirectly", 400.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_EngineObject_EqualityOfLiveObjects", "BM_EngineObject_PointerCompare", 2.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_ColorGetter_ThroughValueForm", "BM_ColorGetter_DirectNativeCall", 2.0, "time"),
    # GetComponent<T> through the fast path against the collecting search of
    # GetComponent(Type); a transform.position get and set pair through the
    # wrappers against the same engine calls made directly.
    ("ScriptingAPIBenchmarks", "BM_GetComponent_FastPath", "BM_GetComponent_CollectingSearch", 1.0, "time"),
    # GetComponent<T> through the fast path against GetComponents(Type)[0]
    # on an object with eight components.
    ("ScriptingAPIBenchmarks", "BM_GetComponent_FastPathAmongEight", "BM_GetComponents_FirstOfArrayAmongEight", 1.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_TransformPosition_GetSetThroughWrappers", "BM_TransformPosition_GetSetEngineDirect", 2.0, "time"),
    # Time.deltaTime and PlayerPrefs.GetInt through their wrappers against the
    # same engine calls made directly (the key's conversion to UTF-8 is the
    # wrapper's share of a preference read).
    ("ScriptingAPIBenchmarks", "BM_Time_DeltaTimeThroughWrapper", "BM_Time_DeltaTimeEngineDirect", 2.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_PlayerPrefs_GetIntThroughWrapper", "BM_PlayerPrefs_GetIntEngineDirect", 2.0, "time"),
    # A script message the logger filters out (no text, no formatting, no
    # trace) against one it passes into the engine log with its trace.
    ("ScriptingAPIBenchmarks", "BM_ScriptLogger_FilteredOutLog", "BM_ScriptLogger_EnabledLog", 0.01, "time"),
    # An engine log entry with the forwarding to scripts installed and no
    # handler registered, against the same entry without the forwarding; a
    # thousand entries reaching a threaded handler from a worker thread
    # (attached once), against the same entries on the main thread.
    ("ScriptingAPIBenchmarks", "BM_EngineLog_WithForwardingAndNoHandler", "BM_EngineLog_WithoutForwarding", 1.3, "time"),
    ("ScriptingAPIBenchmarks", "BM_LogForwarding_ThreadedHandlerFromAWorker/manual_time", "BM_LogForwarding_ThreadedHandlerFromTheMainThread/manual_time", 1.5, "time"),
    # Input.GetTouch over ten touches (wrapper, bounds check, copy) against
    # copying the ten 68-byte records.
    ("ScriptingAPIBenchmarks", "BM_Input_GetTouchOverTenTouches", "BM_Input_CopyTouchRecords", 8.0, "time"),
    # 10,000 reliable ordered messages between two loopback peers through
    # the network kit (service threads, the arrival queue) against the same
    # messages between two plain ENet hosts serviced on one thread; both in
    # processor time of the whole process, so the kit's threads count.
    ("NetKitBenchmarks", "BM_NetKit_ReliableMessages10000/process_time", "BM_ENet_ReliableMessages10000/process_time", 3.0, "time"),
    # Delta-packing the state of 1,000 transforms of which 10 changed, each
    # against its last image, against packing all 1,000 plainly.
    ("NetworkBenchmarks", "BM_StatePacker_Delta1000Transforms10Changed", "BM_StatePacker_Plain1000Transforms", 1.0, "time"),
    # The network manager's frame update dispatching 10,000 queued state
    # packets (timestamp, view ID, the view's lookup, the sender checks, the
    # view's read) against taking the same packets from the peer and reading
    # the same fields in a plain loop.
    ("NetworkBenchmarks", "BM_NetworkManager_Dispatch10000StatePackets", "BM_NetworkManager_PlainReceive10000StatePackets", 8.0, "time"),
    # The server's manager relaying 10,000 calls from one client to four
    # others (the player walk, the group and sender checks, the kit's call
    # framing) against the kit sending the same calls to the same four
    # addresses; both on a recording peer.
    ("NetworkBenchmarks", "BM_NetworkManager_Relay10000CallsToFourPlayers", "BM_NetworkManager_KitSends10000CallsToFourPlayers", 2.0, "time"),
    # Synchronising 500 network views in mode 1 on a server with one player,
    # 10 transforms moving per tick (the player list, scope and initial-state
    # bits, the transform reads, the message framing and the sends) against
    # delta-packing the same 500 transforms' values with the state packer
    # alone.
    ("NetworkBenchmarks", "BM_NetworkView_Sync500ViewsMode1_10Changing", "BM_NetworkView_Packer500TransformsAlone_10Changing", 4.0, "time"),
    # Reading a 1,000-row host list reply into host records (the row and
    # address checks, the records) against reading the same cells with the
    # kit's table reader alone.
    ("NetworkBenchmarks", "BM_MasterServer_HostListReply1000Rows", "BM_MasterServer_TableReaderAlone1000Rows", 3.0, "time"),
    # The 2D manager's fixed step over 500 bodies in chains 10 deep (moves,
    # depth lists, write-back parents first, transform messages switched
    # off) against the library's step of the same world and a plain loop
    # writing the same poses.
    ("Physics2DBenchmarks", "BM_Physics2D_Simulate500BodiesInChains", "BM_Physics2D_WorldStepAndPlainWriteBack", 1.3, "time"),
    # Rebuilding a polygon collider of a 200-point outline with two holes on a
    # dynamic body (preparation, tessellation, the merge into convex pieces
    # and their checks, fixtures and their broad-phase proxies, one mass
    # recomputation) against the GLU tessellation alone of the same outline.
    # 300 steps of 1,000 boxes and circles (20 hinge chains among them)
    # settling into a polygon valley, with receivers of the collision messages
    # on 100 bodies: the manager's whole step against the library's step of the
    # same world built with Box2D calls alone. The 1.1 holds counted in
    # instructions (docs/testing.md); the time also pays the cache misses of
    # the engine's bodies, transforms and records.
    ("Physics2DBenchmarks", "BM_CollisionListener2D_SimulateSettlingValley/iterations:300", "BM_CollisionListener2D_LibraryStepSettlingValley/iterations:300", 1.1, "time"),
    ("Physics2DBenchmarks", "BM_PolygonCollider2D_Rebuild200PointsTwoHoles", "BM_PolygonCollider2D_TessellationOnly200PointsTwoHoles", 4.0, "time"),
    # The 3D physics kit against Debian's Bullet, one thread each: 500 boxes
    # dropped in a loose lattice settling for 300 steps of 1/60 s (the kit
    # with the engine's solver counts, Bullet with its default solver; each
    # sleeps bodies at rest by its own rule). The kit must not be slower.
    ("Physics3DKitBenchmarks", "BM_Physics3DKit_Settle500BoxesFor300Steps", "BM_Bullet_Settle500BoxesFor300Steps", 1.0, "time"),
    # 10,000 closest-hit rays of 100 units into 1,000 still boxes: the kit's
    # scene ray cast (its query tree built before) against Bullet's
    # collision world ray test over its dynamic tree. Not to be slower by
    # more than a fifth.
    ("Physics3DKitBenchmarks", "BM_Physics3DKit_10000RaysInto1000Boxes", "BM_Bullet_10000RaysInto1000Boxes", 1.2, "time"),
    # Welding the collision data of a 65,536-vertex mesh (16,384 distinct
    # positions) against the same welding over a std::unordered_map: both copy
    # the arrays, remap, compact and rewrite the indices.
    ("PhysicsBenchmarks", "BM_WeldVertices_65536", "BM_UnorderedMapWeld_65536", 1.0, "time"),
    # The engine's 3D physics against the kit's own work on the same scene:
    # RaycastAll through 200 box colliders (filter, records, the list)
    # against the kit's ray with a touch buffer; the fixed step of 500 resting
    # boxes with contact messages (write-back, records, dispatch) against the
    # kit's simulate and fetch without the event callback (real time: the
    # step runs on the job workers); 10,000 static box colliders switched on
    # and off against making and releasing the same kit actors and shapes;
    # setting 10,000 bodies' state through IPhysics against the kit's pose
    # and velocity setters; the fixed step of 1,000 static colliders and no
    # body (nothing to simulate) against an empty hook called through a
    # pointer.
    ("PhysicsBenchmarks", "BM_RaycastAll_200Colliders", "BM_KitTouchRaycast_200Shapes", 1.5, "time"),
    ("PhysicsBenchmarks", "BM_FixedStep_500RestingBoxes/real_time", "BM_KitStep_500RestingBoxes/real_time", 2.0, "time"),
    ("PhysicsBenchmarks", "BM_StaticBoxColliders_10000OnAndOff", "BM_KitStaticBoxes_10000MadeAndReleased", 1.5, "time"),
    # 100 cloth frames of a 32 x 32 sheet held by two corners (the renderer's
    # cloth skinning, the hand-over with motion constraints, the step, the
    # write-back with normals, the upload) against the same kit steps with
    # the same constraints and no skinning or write-back (real time: the
    # cloth steps on the job workers).
    ("PhysicsBenchmarks", "BM_Cloth_100FramesOf32x32Sheet/real_time", "BM_KitCloth_100StepsOf32x32Sheet/real_time", 1.5, "time"),
    # (The state through IPhysics also checks the component's class and the
    # rotation's length, and zeroes frozen axes, the angular ones in the mass
    # frame: about 2.2 to 2.5 times the bare setters.)
    ("PhysicsBenchmarks", "BM_SetRigidbodyState_10000Bodies", "BM_KitPoseSetters_10000Bodies", 3.0, "time"),
    ("PhysicsBenchmarks", "BM_FixedStep_1000StaticCollidersNoBody", "BM_EmptyStepHook", 20.0, "time"),
    # Physics.Raycast from a script (the managed overload, the direction
    # check, the internal call, the record and its collider's wrapper)
    # against PhysicsQuery::Raycast of the same ray among 1,000 boxes.
    ("ScriptingAPIBenchmarks", "BM_Physics3DScript_RaycastThroughWrappers", "BM_Physics3DScript_RaycastQueryDirect", 2.0, "time"),
    # Skinning 10,000 vertices (position, normal, tangent) with four bones:
    # the vectorised kernels against the generic ones.
    ("MeshesBenchmarks", "BM_SkinVectorized_10000Vertices4Bones", "BM_SkinGeneric_10000Vertices4Bones", 0.6, "time"),
    # RaycastAll through one polygon collider of 50 pieces (filter, one entry
    # per collider, the start-inside point test, the sort) against the
    # world's ray cast with a callback that only collects; a circle cast
    # among 1,000 circle colliders (filter, keep rules, sort, the hits'
    # manifolds) against the broad-phase query of the same sweep and a
    # time-of-impact loop over its proxies.
    ("Physics2DBenchmarks", "BM_PhysicsQuery2D_RaycastAllThroughFiftyPieces", "BM_PhysicsQuery2D_WorldRayCastCollecting", 2.0, "time"),
    ("Physics2DBenchmarks", "BM_PhysicsQuery2D_CircleCastAmongThousand", "BM_PhysicsQuery2D_BroadPhaseAndTimeOfImpact", 1.6, "time"),
    # Resources.Load of an asset already loaded (path conversion and folding,
    # dependency table, wrapper and class check) against the catalogue's
    # lookup of the path alone.
    ("ScriptingAPIBenchmarks", "BM_Resources_LoadOfALoadedAsset", "BM_Resources_CatalogueLookup", 5.0, "time"),
    # Material.SetColor by property name (conversion and look-up of the name
    # every call) against the same call by a cached ID; Mesh.SetVertices from
    # a list of 10,000 vertices (its backing array handed over) against the
    # vertices setter from an array of the same values.
    ("ScriptingAPIBenchmarks", "BM_Material_SetColorByName", "BM_Material_SetColorByID", 5.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_Mesh_SetVerticesFromList10000", "BM_Mesh_SetVerticesFromArray10000", 1.2, "time"),
    # Texture2D.GetPixels and SetPixels of a 256 x 256 texture through the
    # natives (readability check, a new Color[], every pixel converted each
    # way) against copying the store's RGBA32 pixels out and back in.
    ("ScriptingAPIBenchmarks", "BM_Texture2D_GetSetPixelsThroughNatives", "BM_Texture2D_CopyStorePixels", 200.0, "time"),
    # TextGenerator.Populate with an unchanged text and settings against the
    # same call regenerating the layout each time.
    ("ScriptingAPIBenchmarks", "BM_TextGenerator_PopulateUnchanged", "BM_TextGenerator_PopulateRegenerating", 0.2, "time"),
    # Physics2D.Raycast from a script (the managed overload, the internal
    # call, the record written in place and its collider wrapped) and
    # Physics2D.OverlapCircleAll over 1,000 colliders (the result list, the
    # managed array, a wrapper per collider) against the query service called
    # direct.
    ("ScriptingAPIBenchmarks", "BM_Physics2DScript_RaycastThroughWrappers", "BM_Physics2DScript_RaycastServiceDirect", 2.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_Physics2DScript_OverlapCircleAllThousandThroughWrappers", "BM_Physics2DScript_OverlapCircleAllThousandServiceDirect", 3.0, "time"),
    # 10,000 culling-group state changes through CullingGroup.SendEvents (the
    # callback read again for each record) against a plain loop invoking the
    # same callable object.
    ("ScriptingAPIBenchmarks", "BM_CullingGroup_SendEvents", "BM_CullingGroup_PlainCallableLoop", 1.5, "time"),
    # Behaviour update walks against a plain loop of virtual calls.
    ("ObjectsBenchmarks", "BM_BehaviourManagerUpdate10000/manager:0", "BM_PlainVirtualUpdateLoop10000/manager:0", 1.3, "time"),
    ("ObjectsBenchmarks", "BM_BehaviourManagerUpdate10000/manager:1", "BM_PlainVirtualUpdateLoop10000/manager:1", 1.3, "time"),
    ("ObjectsBenchmarks", "BM_BehaviourManagerUpdate10000/manager:2", "BM_PlainVirtualUpdateLoop10000/manager:2", 1.3, "time"),
    ("ObjectsBenchmarks", "BM_BehaviourManagerUpdate10000/manager:3", "BM_PlainVirtualUpdateLoop10000/manager:3", 1.3, "time"),
    # Instance-ID map finds against std::unordered_map.
    ("ObjectsBenchmarks", "BM_InstanceIDMap_Find/0", "BM_UnorderedMap_Find/0", 1.0, "time"),
    ("ObjectsBenchmarks", "BM_InstanceIDMap_Find/1", "BM_UnorderedMap_Find/1", 1.0, "time"),
    # The same look-ups through the buckets.
    ("ObjectsBenchmarks", "BM_InstanceIDMap_FindIterator/0", "BM_UnorderedMap_Find/0", 5.0, "time"),
    ("ObjectsBenchmarks", "BM_InstanceIDMap_FindIterator/1", "BM_UnorderedMap_Find/1", 3.0, "time"),
    # RenderGlyph over printable ASCII at 32 pixels (face lookup, transform,
    # size, load and render) against FT_Load_Char with FT_LOAD_RENDER on the
    # same face.
    ("TextBenchmarks", "BM_RenderGlyph_PrintableAscii32px", "BM_FreeTypeLoadChar_PrintableAscii32px", 1.5, "time"),
    # Text layout of 100 and 2000 characters with a texture rebuilt and
    # grown each time against the same on a warm texture (the
    # rebuild rasterises every glyph again); best fit on a paragraph (a
    # bisection of whole layouts, about eight of them for sizes 6 to 40)
    # against one layout at the size it finds.
    ("TextBenchmarks", "BM_TextLayout_RebuildAndGrow/100", "BM_TextLayout_WarmTexture/100", 40.0, "time"),
    ("TextBenchmarks", "BM_TextLayout_RebuildAndGrow/2000", "BM_TextLayout_WarmTexture/2000", 7.0, "time"),
    ("TextBenchmarks", "BM_TextGenerator_BestFitParagraph", "BM_TextGenerator_OneLayoutAtTheFoundSize", 10.0, "time"),
    # 200 labels found each frame in the text module's generator cache (a
    # linear search comparing every key field) against the same keys in a
    # hash map (the cache is searched in order on purpose).
    ("TextBenchmarks", "BM_GeneratorCache_200Labels", "BM_UnorderedMap_200Labels", 50.0, "time"),
    # The canvas module's frame over 1,000 and 10,000 renderers of one root
    # canvas: re-collecting the list and syncing every renderer it attached,
    # syncing after every colour changed, and an idle frame, against copying
    # the same records in a plain loop.
    ("UIBenchmarks", "BM_Canvas_RecollectAndSync/1000", "BM_Canvas_CopyRecords/1000", 25.0, "time"),
    ("UIBenchmarks", "BM_Canvas_RecollectAndSync/10000", "BM_Canvas_CopyRecords/10000", 15.0, "time"),
    ("UIBenchmarks", "BM_Canvas_SyncChanged/1000", "BM_Canvas_CopyRecords/1000", 3.0, "time"),
    ("UIBenchmarks", "BM_Canvas_SyncChanged/10000", "BM_Canvas_CopyRecords/10000", 2.0, "time"),
    ("UIBenchmarks", "BM_Canvas_IdleFrame/1000", "BM_Canvas_CopyRecords/1000", 0.01, "time"),
    ("UIBenchmarks", "BM_Canvas_IdleFrame/10000", "BM_Canvas_CopyRecords/10000", 0.01, "time"),
    # The batch job chain with the overlay pass over one canvas of 1,000 and
    # 10,000 renderers (one draw), every renderer's colour changed or idle,
    # against drawing each renderer's quad on its own (one sheet upload and
    # one draw each) on the same device; real time, as the chain runs on
    # the workers.
    ("UIBenchmarks", "BM_CanvasBatches_DirtyFrame/1000/real_time", "BM_CanvasBatches_DrawEachMesh/1000/real_time", 35.0, "time"),
    ("UIBenchmarks", "BM_CanvasBatches_DirtyFrame/10000/real_time", "BM_CanvasBatches_DrawEachMesh/10000/real_time", 40.0, "time"),
    ("UIBenchmarks", "BM_CanvasBatches_IdleFrame/1000/real_time", "BM_CanvasBatches_DrawEachMesh/1000/real_time", 0.05, "time"),
    ("UIBenchmarks", "BM_CanvasBatches_IdleFrame/10000/real_time", "BM_CanvasBatches_DrawEachMesh/10000/real_time", 0.01, "time"),
    # Pixel snapping of 1,000 elements' rectangles on an overlay canvas at
    # scale factor 2 (matrices, their inverse, the ancestor offset, four edge
    # midpoints there and back) against reading the same rectangles.
    ("UIBenchmarks", "BM_RectTransform_PixelAdjustRect", "BM_RectTransform_RectRead", 50.0, "time"),
    # A 4,096-vertex UI stream split into its channel lists and indices and
    # built again through the canvas renderer's script calls, against a plain
    # loop copying the same channels out and back.
    ("ScriptingAPIBenchmarks", "BM_UIStream_SplitAndRebuildThroughScripts", "BM_UIStream_PlainChannelCopy", 4.0, "time"),
    # Type-tree-guided reads against the fast binary read.
    ("ObjectsBenchmarks", "BM_TypeTreeReadSameLayout", "BM_BinaryRead", 3.0, "time"),
    ("ObjectsBenchmarks", "BM_TypeTreeReadReordered", "BM_BinaryRead", 3.0, "time"),
    ("ObjectsBenchmarks", "BM_TypeTreeReadRetyped", "BM_BinaryRead", 6.0, "time"),
    # A cold read of an 8 MiB LZ4-chunked archive through a new reader in
    # 1 MiB pieces against the same compressed chunks read with pread and
    # decoded by LZ4 into the same pieces.
    ("FilesBenchmarks", "BM_ArchiveLz4ChunksCold", "BM_Lz4PreadAndDecode", 1.1, "time"),
    # The same in 64 KiB pieces, half a block each (decoded into the block
    # cache and copied out), against pread and LZ4 decoding each chunk into a
    # block buffer and copying the same pieces out.
    ("FilesBenchmarks", "BM_ArchiveLz4ChunksCold64KiBReads", "BM_Lz4PreadAndDecode64KiBReads", 1.1, "time"),
    # Scene loading against reading the scene's bytes (the objects per second
    # are in the benchmark's own output).
    ("ScenesBenchmarks", "BM_SceneLoad_LoadingThreadAndIntegration/real_time", "BM_SceneLoad_RawFileBytes/real_time", 300.0, "time"),
    # A small scene load whose start-up method table lists 100 static managed
    # methods against the same load with an empty table.
    ("ScriptingAPIBenchmarks", "BM_SceneLoad_With100StartupMethods/real_time", "BM_SceneLoad_WithoutStartupMethods/real_time", 1.5, "time"),
    # The camera events of 10,000 cameras (pre-cull, pre-render, post-render:
    # static managed methods through the engine's invocation) with no handler
    # and with four handlers each, against the same calls made directly in C++.
    ("ScriptingAPIBenchmarks", "BM_CameraEvents_NoHandler", "BM_CameraEvents_DirectNoHandler", 8.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_CameraEvents_FourHandlers", "BM_CameraEvents_DirectFourHandlers", 3.0, "time"),
    # The mouse-event sender's dispatch over four cameras (GUI-layer hit
    # tests, 3D and 2D casts into fake modules, three hover messages by name)
    # against the dispatch of an empty frame; its counter shows that a
    # dispatch allocates no managed memory after the first frame.
    ("ScriptingAPIBenchmarks", "BM_SendMouseEvents_FourCameras", "BM_SendMouseEvents_EmptyFrame", 120.0, "time"),
    # Threaded byte queue against a plain ring of the same size passing the
    # same 256-byte records between the same two pinned threads (the first two
    # processors the program may use), each side copying every record and
    # publishing its count for each one, spinning while it waits (throughput
    # fraction, a lower bound): both sides make the same two copies and wait
    # on the same processors, so what else runs there slows both; the queue
    # is faster by trailing the other side and publishing in batches (2.0 to
    # 9.8 times the ring in seven runs at load 4 to 30: the lower bound says
    # the queue is never slower than the plain ring).
    ("BaseBenchmarks", "BM_ByteQueueRecords/recordBytes:256/real_time", "BM_PlainRingRecords/recordBytes:256/real_time", 1.0, "rate"),
    # The render command stream: matrix commands (id and 64-byte block)
    # through the 8 MiB ring with a reader thread taking every unit, against
    # memcpy of the same units (throughput fraction, at least 1/50: each unit
    # crosses between two processors).
    ("GfxDeviceThreadedBenchmarks", "BM_CommandStream_MatrixCommandsThroughTheRing/real_time", "BM_CommandStream_MemcpyOfTheSameUnits/real_time", 0.02, "rate"),
    # A frame of 1,000 draws through the threaded client (a stub reader
    # decoding on another thread) against the same frame on the recording
    # device directly, in the main thread's processor time.
    ("GfxDeviceThreadedBenchmarks", "BM_Client_ThousandDrawsThroughAThreadedClient", "BM_Client_ThousandDrawsOnTheRecordingDevice", 2.0, "time"),
    # The same frame with the render thread performing it on the recording
    # device: the main thread only writes the commands.
    ("GfxDeviceThreadedBenchmarks", "BM_Client_ThousandDrawsThroughTheRenderThread", "BM_Client_ThousandDrawsOnTheRecordingDevice", 2.0, "time"),
    # Jobs: loops over light items against the plain loop, and over 4 million
    # items against TBB's parallel_for with as many threads. The item loop
    # cuts its slices from the work; the for-each over SplitIntoJobRanges
    # keeps the engine's fixed split of at most 16 ranges, which cannot share
    # out a range that lands on a slow processor (at 4 million its limit
    # leaves room for that).
    ("BaseBenchmarks", "BM_ForItems/workers:3/items:100000/real_time", "BM_PlainLoopOverItems/items:100000/real_time", 1.0, "time"),
    ("BaseBenchmarks", "BM_ForEachOverRanges/workers:3/items:100000/real_time", "BM_PlainLoopOverItems/items:100000/real_time", 1.0, "time"),
    ("BaseBenchmarks", "BM_ForItems/workers:3/items:4000000/real_time", "BM_TbbParallelFor/workers:3/items:4000000/real_time", 1.0, "time"),
    ("BaseBenchmarks", "BM_ForItems/workers:7/items:4000000/real_time", "BM_TbbParallelFor/workers:7/items:4000000/real_time", 1.0, "time"),
    ("BaseBenchmarks", "BM_ForEachOverRanges/workers:3/items:4000000/real_time", "BM_TbbParallelFor/workers:3/items:4000000/real_time", 2.5, "time"),
    ("BaseBenchmarks", "BM_ForEachOverRanges/workers:7/items:4000000/real_time", "BM_TbbParallelFor/workers:7/items:4000000/real_time", 2.5, "time"),
    # The fixed split against TBB held to the same split (with the
    # work cut alike, the ratio is the scheduling alone).
    ("BaseBenchmarks", "BM_ForEachOverRanges/workers:3/items:4000000/real_time", "BM_TbbParallelForEngineSplit/workers:3/items:4000000/real_time", 2.5, "time"),
    ("BaseBenchmarks", "BM_ForEachOverRanges/workers:7/items:4000000/real_time", "BM_TbbParallelForEngineSplit/workers:7/items:4000000/real_time", 2.5, "time"),
    # The bundle cache over 10,000 folders: reading its index against a plain
    # directory walk, evicting 1,000 folders against deleting them directly.
    ("AssetBundlesBenchmarks", "BM_BundleCacheIndex10000/real_time", "BM_PlainDirectoryWalk10000/real_time", 5.0, "time"),
    ("AssetBundlesBenchmarks", "BM_BundleCacheEvict1000/iterations:5/real_time", "BM_PlainDelete1000Folders/iterations:5/real_time", 2.5, "time"),
    # A 64 MiB bundle streamed in 16 KiB pieces through the converter into the cache against reading the archive file.
    ("AssetBundlesBenchmarks", "BM_StreamedBundle64MiB/iterations:3/real_time", "BM_ReadBundleArchiveFromFile64MiB/iterations:3/real_time", 0.3, "rate"),
    # The same, stored in the cache as it came (cache compression on: copied, not decoded).
    ("AssetBundlesBenchmarks", "BM_StreamedBundle64MiBCopied/iterations:3/real_time", "BM_ReadBundleArchiveFromFile64MiB/iterations:3/real_time", 1.0, "rate"),
    # A 64 MiB bundle downloaded over loopback through the URL transport and
    # streamed into its load as it arrives, against downloading it to memory
    # and loading it afterwards.
    ("AssetBundlesBenchmarks", "BM_StreamedBundleDownload64MiB/iterations:3/real_time", "BM_DownloadThenLoadBundle64MiB/iterations:3/real_time", 1.3, "time"),
    # Managed invocation against a direct call.
    ("ManagedRuntimeBenchmarks", "BM_ManagedInvoke_ThroughInvocation", "BM_ManagedInvoke_DirectCall", 2.0, "time"),
    ("ManagedRuntimeBenchmarks", "BM_ManagedInvoke_VirtualThroughInvocation", "BM_ManagedInvoke_VirtualTableCall", 2.0, "time"),
    # A font's rebuilt notification to scripts against the same managed call
    # with the method in hand (the notification looks its method up once).
    ("PlayerBenchmarks", "BM_FontRebuilt_EngineNotification", "BM_FontRebuilt_CallWithTheMethodInHand", 1.5, "time"),
    # GetTimeManagerPtr against reading the manager slot it answers from.
    ("PlayerServicesBenchmarks", "BM_TimeManager_GetTimeManagerPtr", "BM_TimeManager_ManagerSlotRead", 2.0, "time"),
    # 100,000 string keys added to a Hashtable and each found once, against
    # std::unordered_map with the same hash codes and key comparison.
    ("ManagedRuntimeBenchmarks", "BM_Hashtable_Add100000StringKeysAndFindEach", "BM_UnorderedMap_Add100000StringKeysAndFindEach", 1.0, "time"),
    # Composite formatting of four floats as "{0:F3}, ..." against snprintf's "%.3f, ..."
    # (the arguments boxed once; and boxed into a new array for every call).
    # The game's event hub: a send to 100 listeners (look-up and snapshot
    # under the lock, a new event, an interface call each) against virtual
    # calls over a copied vector; the save cipher's EncryptText of 64 KiB
    # (UTF-16 to UTF-8, AES-ECB, Base64, back to a managed string) against
    # OpenSSL's EVP and Base64 on the same bytes. The hub's send pays for two
    # collected allocations (the event, the snapshot array) and the string
    # key's hash; the cipher for the text's UTF-16 to UTF-8 narrowing and the
    # collected result string (7 to 13 and 4 to 7.5 times the baselines over
    # several runs: the collector's work makes both noisy, so the limits
    # leave room for it).
    # The skeleton kit: 50 skeletons of 20 bones stepped, applied, posed and
    # meshed against the same vertex count written into mesh buffers directly.
    ("SkeletonCoreBenchmarks", "BM_Skeleton_UpdateAndMesh50x20Bones", "BM_Skeleton_FillMeshDirectly50x20Quads", 4.0, "time"),
    ("GameCoreBenchmarks", "BM_EventHub_SendTo100Listeners", "BM_EventHub_VirtualCallsOverACopiedVector", 16.0, "time"),
    ("GameCoreBenchmarks", "BM_Cipher_EncryptText64KiB", "BM_Cipher_EvpAndBase64_64KiB", 10.0, "time"),
    # The text-file helper's safe write (temporary, fsync, rename, folder
    # fsync) against a plain unsynced write of the same 64 KiB: the syncs
    # are the cost, and they depend on the disk.
    ("GameCoreBenchmarks", "BM_TextFile_Write64KiB/real_time", "BM_TextFile_PlainWrite64KiB/real_time", 40.0, "time"),
    # The UI layer's rebuild queue: 1,000 script-component elements queued for layout and
    # graphics and run through RunRebuilds (the queues' map, the dead-element pass, the ancestor
    # sort, five stage walks, the done calls, clearing) against calling the same five stages and
    # two done calls of the same elements through their interface in a plain loop; a list taken
    # from the list recycler, filled with 16 ints and given back against a new list filled the
    # same way.
    ("ManagedUIBenchmarks", "BM_RebuildQueue_RunRebuildsOfAThousand", "BM_RebuildQueue_StagesInAPlainLoop", 8.0, "time"),
    ("ManagedUIBenchmarks", "BM_ListRecycler_TakeFillGive", "BM_ListRecycler_NewListFilled", 0.5, "time"),
    # 1,000 graphics of an overlay canvas given a new colour and rebuilt
    # through the rebuild queue (the default quad through the shared builder
    # into the work mesh and each renderer's mesh), against the same colours
    # given to their canvas renderers with CanvasRenderer.SetColor.
    ("ManagedUIBenchmarks", "BM_CanvasGraphic_ColourThroughTheRebuild", "BM_CanvasGraphic_RendererSetColorDirectly", 400.0, "time"),
    # One rect mask's clipping pass over 500 graphics standing still (each
    # cull test returns on the renderer's no-movement flag) against the same
    # pass after they all moved (each rect brought into the root canvas and
    # tested against the clip rectangle).
    ("ManagedUIBenchmarks", "BM_RectMask_ClippingPassOverStillGraphics", "BM_RectMask_ClippingPassAfterEveryGraphicMoved", 0.4, "time"),
    # A tap through the standalone input module over an overlay canvas of 500 graphics (the
    # touch's record, the raycast over every raycaster and its sort, hover, press, release,
    # click and exit) against one direct CollectGraphicHits call over the same canvas and point.
    ("ManagedUIBenchmarks", "BM_InputModule_TapOverFiveHundredGraphics", "BM_InputModule_CollectGraphicHitsDirectly", 2.0, "time"),
    # A PointerDown delivered up a 20-deep chain whose top holds the one receiver (every object's
    # activity and components asked on the way, pooled lists) against the same walk as a plain
    # loop of the same transform, activity, component, class and interface calls into one kept
    # list (BM_EventExecution_DirectInterfaceCall, the receiver's operation alone, is listed
    # with --all).
    ("ManagedUIBenchmarks", "BM_EventExecution_UpATwentyDeepChain", "BM_EventExecution_SameWalkInAPlainLoop", 2.5, "time"),
    # An input field's text set to 10,000 digits through the integer filter (each digit checked
    # against the text built so far, the text stored, the value event raised, the whole text laid
    # out in the field's generator and its visible window given to the label) against one plain
    # copy of the digits into a new managed string.
    ("ManagedUIBenchmarks", "BM_InputField_SetTextThroughTheIntegerFilter", "BM_InputField_PlainStringCopy", 250.0, "time"),
    # The label rebuild of a 10,000-digit one-line field called again with the same text (the
    # generator's last layout reused, the window chosen again) against the first call after a
    # change, which lays the whole text out.
    ("ManagedUIBenchmarks", "BM_InputField_RebuildLabelCachedLayout", "BM_InputField_RebuildLabelFirstLayout", 0.1, "time"),
    # A factory drop-down of 50 options opening its list (the list cloned from its template, 50
    # item clones named, labelled, toggled, listened to and linked for navigation, the content
    # sized, the corners tested, the fade and the blocker started), destroyed at once, against
    # cloning the item template 50 times under the same content and destroying the clones.
    ("ManagedUIBenchmarks", "BM_Dropdown_ShowListOfFiftyOptions", "BM_Dropdown_InstantiateFiftyItemClones", 2.0, "time"),
    # A horizontal layout group of 10 vertical groups of 20 elements marked and laid out through
    # the rebuild queue each frame (every child's size queries, the groups' placement) against
    # writing the same final anchors, positions and sizes into the 210 rect transforms directly.
    ("ManagedUIBenchmarks", "BM_Layout_NestedGroupsRebuiltEachFrame", "BM_Layout_SameFinalValuesWrittenDirectly", 45.0, "time"),
    # An image's mesh into the shared vertex builder: sliced (nine quads), tiled (a 100 x 100
    # sprite over 250 x 100) and filled radially to 0.6, each against the simple one-quad build
    # of the same sprite and rect.
    ("ManagedUIBenchmarks", "BM_Image_SlicedBuild", "BM_Image_SimpleBuild", 6.0, "time"),
    ("ManagedUIBenchmarks", "BM_Image_TiledBuild", "BM_Image_SimpleBuild", 3.0, "time"),
    ("ManagedUIBenchmarks", "BM_Image_RadialFullBuild", "BM_Image_SimpleBuild", 3.5, "time"),
    # 100 texts of one dynamic font rebuilt after the font's texture-rebuilt event (each lays its
    # string out again) against the same texts marked alike, reusing their generators' results.
    ("ManagedUIBenchmarks", "BM_Text_RebuiltAfterAFontRebuildEvent", "BM_Text_RebuiltReusingTheGeneratorsResult", 2.5, "time"),
    # The controls: one navigation search over 500 selectables (each candidate's interaction,
    # mode and rect centre into the world, the score; its counter shows the search allocates
    # nothing) against the same dot products and scores over their centres in a plain array;
    # a toggle group told one of its 50 toggles is on against 50 plain writes of the same
    # flags; UpdateVisuals of 1,000 sliders (normalised value, drive tracker, four anchors)
    # against writing the same anchors directly; LateUpdate of 200 coasting scroll views (the
    # layout check, the boxes from the content's world corners, the offset, the decay, the
    # content's move and the report) against the same decay arithmetic over plain arrays.
    ("ManagedUIBenchmarks", "BM_Selectable_SearchOver500", "BM_Selectable_SameScoresOverAPlainArray", 20.0, "time"),
    ("ManagedUIBenchmarks", "BM_ToggleGroup_NotifyOver50", "BM_ToggleGroup_50FlagWrites", 8.0, "time"),
    ("ManagedUIBenchmarks", "BM_Slider_UpdateVisualsOf1000", "BM_Slider_SameAnchorsWrittenDirectly", 2.5, "time"),
    ("ManagedUIBenchmarks", "BM_ScrollRect_LateUpdateOf200Coasting", "BM_ScrollRect_SameCoastingArithmeticOverArrays", 10.0, "time"),
    # One player-loop frame stepping 1,000 running move tweens (the frame's
    # own passes included) against a plain loop making the same easing and
    # transform calls; a ten-pair argument table built and cleaned against a
    # std::unordered_map of the same strings lower-cased.
    ("GameTweenBenchmarks", "BM_Tween_Step1000RunningTweens", "BM_Tween_PlainLoopOfTheSameEasingAndTransformCalls", 3.0, "time"),
    ("GameTweenBenchmarks", "BM_Tween_MakeAndNormalizeTenPairs", "BM_Tween_UnorderedMapOfTheSameStrings", 3.0, "time"),
    # 10,000 points of a 20-point spline path through TweenEngine.SplinePoint
    # (its checks and the managed array's bounds) against an inline
    # Catmull-Rom evaluation of the same control points.
    ("GameTweenBenchmarks", "BM_Tween_SplinePoint10000On20Points", "BM_Tween_InlineCatmullRomOfTheSamePoints", 3.0, "time"),
    # One colour step over a renderer's four materials (the holder found by
    # component look-ups, the material list fetched for each row, sixteen
    # eased channels) against four direct Material.SetColor calls.
    ("GameTweenBenchmarks", "BM_Tween_ColorStepOverFourMaterials", "BM_Tween_DirectSetColorOnFourMaterials", 8.0, "time"),
    # The screen fade's solid texture of a 2048 x 1536 screen (a managed colour
    # array filled, set and applied) against filling and uploading the same
    # pixels through the engine's Texture2D directly; a colour follow over a
    # root and its 39 children against the spring and the colour setter
    # called directly. The follow's ratio (about 25 to 30) is what it must do
    # per object: the argument table cleaned (its keys lower-cased into a new
    # table), the colour holder found by the holders' order of component
    # look-ups through the scripting API, its colour read through its
    # internal call, each of the four channels sprung and the colour written
    # back.
    ("GameTweenBenchmarks", "BM_Tween_MakeSolidScreenTexture2048x1536", "BM_Tween_FillAndUploadTexture2DDirectly", 3.0, "time"),
    ("GameTweenBenchmarks", "BM_Tween_FollowColorOver40Objects", "BM_Tween_DirectSpringAndSetterOn40Objects", 60.0, "time"),
    # The level document reader on 200 elements (pugixml's parse, then a
    # record per element with its members read through std::from_chars and
    # its texts made managed strings) against pugixml's parse of the text;
    # Localization.GetText (the preferences' language, a dictionary look-up
    # by a managed string's hash) against a std::unordered_map find. The
    # reader pays for about 400 collected allocations per document (the
    # records, the arrays, the distinct texts) and the collector's marking
    # (4.8 to 8.7 times the parse over several runs on a loaded machine).
    ("GameCoreBenchmarks", "BM_LevelDocument_Read200Elements", "BM_LevelDocument_PugixmlParse200Elements", 12.0, "time"),
    ("GameCoreBenchmarks", "BM_Localization_GetText", "BM_Localization_UnorderedMapLookup", 8.0, "time"),
    # The save file's text of nine groups of ten levels (the tree's JSON
    # through RapidJSON from managed records, AES-ECB, Base64) against
    # RapidJSON writing the same values from plain structs and OpenSSL's EVP;
    # a live level snapshot of 200 registered objects through the world's
    # services (a decimal key string and string-keyed dictionary look-ups
    # per object, the holders' counts through function pointers) against a
    # plain loop copying the same values into hash maps.
    ("GameCoreBenchmarks", "BM_Save_EncodeNineGroupsOfTenLevels", "BM_Save_RapidJsonAndEvpOfTheSameTree", 3.0, "time"),
    ("GameCoreBenchmarks", "BM_Level_SnapshotLevel200Objects", "BM_Level_PlainLoopCopyingTheSameValues", 40.0, "time"),
    # The diagnostics overlay: a frame of the player loop over 100 overlays counting
    # frames (labels refreshed every tenth) against the same frame over 100 scripts
    # whose Update only counts (about 3 times the baseline on a loaded machine: each
    # overlay reads the real clock through an internal call every frame).
    ("GameBehavioursBenchmarks", "BM_Overlay_FrameUpdate100", "BM_Overlay_EmptyScriptUpdate100", 5.0, "time"),
    # The sound player's play of one effect on a pool of 16 sources (15 busy with
    # another effect, their clip names read through the scripting API), the
    # chosen source stopped again, against a plain loop over 16 plain records
    # picking the first idle one and the same engine work on the same source
    # done directly (its clip, volume, play, loop and stop): both sides start
    # and stop a real channel, which is most of the cost.
    ("GameAudioBenchmarks", "BM_SoundPlayer_PlayOnPoolOf16", "BM_SoundPlayer_PlainLoopPickingFirstIdle", 1.5, "time"),
    # The level builder: a build of 200 elements (towers, gates, footboards, items)
    # against a plain loop instantiating the same prefabs and setting their transforms.
    ("GameLevelBenchmarks", "BM_LevelBuilder_Build200Elements", "BM_LevelBuilder_PlainInstantiate200", 4.0, "time"),
    ("BaseLibBenchmarks", "BM_StringFormat_FourFloatsF3", "BM_Snprintf_FourFloatsF3", 2.0, "time"),
    ("BaseLibBenchmarks", "BM_StringFormat_FourFloatsF3WithBoxing", "BM_Snprintf_FourFloatsF3", 3.5, "time"),
    # Type.GetMethod by name, flags and parameter types for every call, then Invoke, and
    # the lookup alone, against invoking a MethodInfo found once (the lookup
    # makes a new MethodInfo every time).
    ("BaseLibBenchmarks", "BM_Reflection_GetMethodAndInvoke", "BM_Reflection_CachedMethodInfoInvoke", 20.0, "time"),
    ("BaseLibBenchmarks", "BM_Reflection_GetMethod", "BM_Reflection_CachedMethodInfoInvoke", 20.0, "time"),
    # A script message through a ScriptingInvocation built for every call, with the method
    # cached, and with it found by name for every call (filling the call's
    # zero-filled argument record, and hashing the name, cost more than the call itself).
    ("MonoBenchmarks", "BM_ScriptingInvocation_CachedMethodInvoke", "BM_ScriptingInvocation_DirectCall", 8.0, "time"),
    ("MonoBenchmarks", "BM_ScriptingInvocation_CachedLookupAndInvoke", "BM_ScriptingInvocation_DirectCall", 30.0, "time"),
    # Culling on the job system against one thread: scene culling of 100,000 nodes and the
    # extraction of 10,000 renderers into render nodes 
    ("RenderersBenchmarks", "BM_SceneCulling100000/jobs:1/real_time", "BM_SceneCulling100000/jobs:0/real_time", 1.2, "time"),
    ("RenderersBenchmarks", "BM_ExtractRenderNodes10000/jobs:1/real_time", "BM_ExtractRenderNodes10000/jobs:0/real_time", 1.5, "time"),
    # Shadow-caster culling of 100,000 nodes for a directional and a point light, split for the
    # job queue's workers against one range per list.
    ("LightsBenchmarks", "BM_ShadowCasterCulling100000/jobs:1/real_time", "BM_ShadowCasterCulling100000/jobs:0/real_time", 1.2, "time"),
    # A forward frame of 1,000 nodes with the directional light's shadow map of all of them rendered
    # first, against the same frame without it.
    ("RenderLoopsBenchmarks", "BM_ForwardFrame1000WithShadowMap/shadows:1", "BM_ForwardFrame1000WithShadowMap/shadows:0", 2.5, "time"),
    # Loading and building a shader asset against decompressing its program blob (the
    # ratio shows what the parse and the build add to the blob's decoding).
    ("ShadersBenchmarks", "BM_LoadAndBuildUIDefault", "BM_DecompressUIDefaultBlob", 120.0, "time"),
    # Render nodes of 10,000 clean mesh renderers: the job fill on three workers against the
    # main-thread fill of every renderer (the ratio shows what the workers gain on the machine).
    ("RenderersBenchmarks", "BM_MeshRenderNodes_JobFill/real_time", "BM_MeshRenderNodes_MainThreadFill/real_time", 2.0, "time"),
    # The forward light blocks of 10,000 objects with 8 lights each against copying their light
    # lists (the ratio shows what choosing the lights, their fades and the SH add).
    ("LightsBenchmarks", "BM_BuildPerObjectLights10000", "BM_CopyLightLists10000", 80.0, "time"),
    # A forward frame of 1,000 nodes lit by two lights on the recording device against drawing
    # them straight through their callbacks (the ratio shows what preparing, sorting
    # and setting the passes and lights of the base and additive passes costs per node).
    ("RenderLoopsBenchmarks", "BM_ForwardFrame1000", "BM_DrawNodesDirectly1000", 450.0, "time"),
    # 100,000 evaluations of a three-key particle curve through its polynomial form
    # against AnimationCurve::Evaluate times the scalar (the form must not be slower); the
    # general evaluation (mode test, two polynomials blended by the draw) is bounded too.
    ("ParticlesBenchmarks", "BM_MinMaxCurve_Polynomial100000", "BM_MinMaxCurve_AnimationCurve100000", 1.0, "time"),
    ("ParticlesBenchmarks", "BM_MinMaxCurve_GeneralEvaluate100000", "BM_MinMaxCurve_AnimationCurve100000", 1.5, "time"),
    # One step of 10,000 vegetation wind records (gusts, blends, phases, the fifteen
    # shader vectors) against a loop writing the same 60 floats of each record (no
    # target: the ratio is what the step itself costs over storing its results).
    ("ParticlesBenchmarks", "BM_VegetationWind_Advance10000", "BM_VegetationWind_WriteOutputs10000", 22.0, "time"),
    # 10,000 stored float keys read by the binary reader in one block against the same keys
    # read component by component; 10,000 small blob records from a chained allocator (one
    # release) against the same sizes through MallocLabeled and FreeLabeled.
    ("AnimationBenchmarks", "BM_AnimationCurve_BinaryRead10000FloatKeys", "BM_AnimationCurve_ComponentRead10000FloatKeys", 1.0, "time"),
    ("AnimationBenchmarks", "BM_ChainedAllocator_10000SmallAllocations", "BM_MallocLabeled_10000SmallAllocations", 1.0, "time"),
    # 100 particle systems of 1,000 particles each through the particles
    # module's two player-loop hooks (preparation, one update job per system,
    # finish) against the same particles in plain arrays (integrate, age,
    # kill, append the frame's births): with the queue's workers against the
    # plain arrays' update as one job per system on a queue with as many
    # workers, both in processor time of the whole process (every thread's
    # work, waits and look-ups for work count on both sides, so the ratio
    # does not measure how many processors the machine leaves free); and on
    # one thread (a queue without workers) against one plain loop. The
    # module's particles keep about 25 arrays (position, velocity, animated
    # and emitter velocity, rotation axis, rotation, angular velocity, size,
    # colour, random seed, age, lifetime) that each birth writes and each
    # death moves, where the plain arrays keep 8, and each birth goes through
    # the emission and initial modules: the module's frame is about 2.7 times
    # the plain arrays' on both.
    ("ParticlesBenchmarks", "BM_ParticleSystems_HooksInJobs100x1000/process_time/real_time", "BM_ParticleSystems_PlainLoopInJobs100x1000/process_time/real_time", 4.5, "cpu"),
    ("ParticlesBenchmarks", "BM_ParticleSystems_HooksOnOneThread100x1000", "BM_ParticleSystems_PlainLoop100x1000/real_time", 4.4, "cpu"),
    # A stored clip with a 1 MB muscle clip read into a new clip against its bytes read as one
    # block (the ratio shows what the clip's fields and the blob's records add).
    ("AnimationBenchmarks", "BM_AnimationClip_Read1MBBlob", "BM_AnimationClip_ReadBytesAlone1MB", 3.0, "time"),
    # A stored controller blob of 200 states loaded into a fresh chained allocator against
    # copying its bytes as one block. The ratio (about 100) is the work the stored form asks
    # for: every record of the blob (each state, its two transitions and their conditions, its
    # blend tree's three nodes, the 1D thresholds, the arrays of offsets between them) is a
    # record of its own taken from the chained allocator and read field by field through the
    # transfer, each offset made to point at its record, and then the whole constant is
    # validated (every index against its array, every offset inside the blob) before a
    # controller may use it; the copy touches each byte once.
    ("AnimationBenchmarks", "BM_AnimatorController_Load200States", "BM_AnimatorController_CopyBytes200States", 180.0, "time"),
    # A streamed clip of 200 curves over 60 s sampled at each of its 1,800 frame times in order
    # against the same number of samples at random times, each step back replaying the stream
    # (forward play must cost less: it applies only the keys between two times).
    ("AnimationBenchmarks", "BM_ClipSampling_Forward60s200Curves", "BM_ClipSampling_RandomSeeks60s200Curves", 1.0, "time"),
    # A 200-node skeleton pose from local to global in one forward pass against
    # composing each node by walking its parents up to the root.
    ("AnimationBenchmarks", "BM_SkeletonPose_GlobalFromLocal200Nodes", "BM_SkeletonPose_NaiveParentWalk200Nodes", 0.5, "time"),
    # One humanoid frame on the 31-node test rig (retargeting a posed human pose, then the IK
    # pass with look-at and four goals) against the plain local-to-global pass over the same
    # skeleton (the ratio shows what a humanoid costs over a generic animator).
    ("AnimationBenchmarks", "BM_Humanoid_RetargetAndIKFullRig", "BM_Humanoid_GlobalFromLocalFullRig", 70.0, "time"),
    # Binding 10,000 float curves of a light through the binding cache's sorted
    # property table against a linear walk of the light's type tree for each.
    ("AnimationBindingsBenchmarks", "BM_BindingCache_Bind10000FloatCurvesThroughTables",
     "BM_BindingCache_Find10000FloatCurvesInTypeTree", 0.5, "time"),
    # Merging the bindings of 50 clips of 200 curves into one clip set against sorting the
    # same 10,000 bindings alone (the ratio shows what the merge, the maps and the
    # value layout add to the sort).
    ("AnimationBindingsBenchmarks", "BM_ClipSetBindings_Merge50Clips200Curves",
     "BM_ClipSetBindings_SortBindingsAlone50Clips", 1.0, "time"),
    # Writing back 5,000 unchanged float values through an animator binding set (nobody told)
    # against a plain loop storing them through the same addresses.
    ("AnimationBindingsBenchmarks", "BM_AnimatorBindingSet_WriteBack5000UnchangedFloats",
     "BM_AnimatorBindingSet_PlainStore5000Floats", 4.0, "time"),
    # One director phase run over 500 graphs of engine playables prepared on jobs against the
    # same graphs forced to the main thread (the ratio shows what the jobs save or cost
    # for graphs whose nodes do little).
    ("DirectorBenchmarks", "BM_Director_PhaseRun500Graphs_Jobs/real_time", "BM_Director_PhaseRun500Graphs_MainThread/real_time", 2.5, "time"),
    # Spawning 10,000 particles through the initial module, the default cone
    # and the start speed against a plain loop writing the same start records
    # with constants (the ratio shows what the draws, curves and
    # cone cost).
    ("ParticlesBenchmarks", "BM_ParticleBirth_InitialConeSpeed10000", "BM_ParticleBirth_PlainStartRecords10000", 25.0, "time"),
    # 50,000 camera-facing billboards turned by their own rotations through the geometry job's
    # vertex writer (size limits, frame basis, normals, sheet) against a plain loop writing the
    # same 200,000 vertices with constant corner offsets; sorting 20,000 particles back to front
    # (keys, sort, every particle array permuted) against std::sort of the float keys alone (no
    # targets: the ratios show what the rules and the moves of the particles cost).
    ("ParticlesBenchmarks", "BM_ParticleBillboards_Rotating50000", "BM_ParticleBillboards_PlainLoop200000", 25.0, "time"),
    ("ParticlesBenchmarks", "BM_ParticleSort_Distance20000", "BM_ParticleSort_StdSortKeys20000", 1.8, "time"),
    # 2,000 particles of a 24-vertex box through the mesh particles' vertex writer (rotation,
    # size, colour, normals and the batch's indices per particle) against a plain loop moving the
    # same 48,000 vertices by one matrix (the ratio shows what the per-particle
    # placement costs).
    ("ParticlesBenchmarks", "BM_MeshParticles_Write2000x24", "BM_MeshParticles_PlainTransform48000", 4.5, "time"),
    # The colour module over 100,000 particles through the gradient's key table against
    # MinMaxGradient::Evaluate for each particle (six keys; the table must not be slower).
    ("ParticlesBenchmarks", "BM_ColorModule_KeyTable100000", "BM_ColorModule_GradientEvaluate100000", 1.0, "time"),
    # The force module over 100,000 particles with every axis random between two constants
    # against a plain loop adding one vector, and a write of a module value through the particle
    # systems' animation binding (hash search, job sync) against a direct member write (no
    # targets: the ratios show what the per-particle draws and the lookup cost).
    ("ParticlesBenchmarks", "BM_ForceModule_RandomConstants100000", "BM_ForceModule_PlainVectorAdd100000", 25.0, "time"),
    ("ParticlesBenchmarks", "BM_ParticleBinding_WriteByHash", "BM_ParticleBinding_DirectMemberWrite", 30.0, "time"),
    # The collision step of 10,000 particles inside six planes against a plain loop of the same
    # plane distances (the ratio shows what finding the first touching plane and the
    # responses cost); world collisions of 10,000 particles on the recording double, a budget of
    # 1,000 casts a step backed by the cache against exact casts of every particle (the
    # double answers a cast for almost nothing, so the ratio shows what the cache's keys, lookups
    # and inserts cost, which real physics casts repay).
    ("ParticlesBenchmarks", "BM_ParticleCollision_SixPlanes10000", "BM_ParticleCollision_PlainPlaneDistances10000", 3.0, "time"),
    ("ParticlesBenchmarks", "BM_ParticleCollision_BudgetedCachedCasts10000", "BM_ParticleCollision_ExactCasts10000", 8.0, "time"),
    # Prewarming a looping 5 s system of about 1,000 particles: rebuilt from its emission batches
    # against the same span stepped (the rebuild must not be slower).
    ("ParticlesBenchmarks", "BM_ParticlePrewarm_Procedural5s1000", "BM_ParticlePrewarm_Stepped5s1000", 1.0, "time"),
    # The application controller's ticks (frame pool, display link, present
    # rules) over a no-op engine against the plain loop of the same calls.
    # The on-screen keyboard's emoji filter over 1 MB of mixed text against a plain walk of
    # its UTF-16 units (the ratio shows what finding the composed sequences costs).
    ("ShellKitBenchmarks", "BM_EmojiFilter1MB", "BM_PlainUtf16Walk1MB", 6.0, "time"),
    # The shell's URL transport on a local server: a 64 MB download through a request and
    # its callbacks against curl_easy_perform with a plain write callback, and 50 requests
    # of 256 KB at once through the web queue against one curl multi handle (no target:
    # the ratios show what the queue threads and the callbacks cost).
    ("ShellKitBenchmarks", "BM_TransportDownload64MB/real_time", "BM_CurlEasyDownload64MB/real_time", 2.0, "time"),
    ("ShellKitBenchmarks", "BM_TransportConcurrent50/real_time", "BM_CurlMulti50/real_time", 2.0, "time"),
    # The web layer on a local server, each against what it is built on: a 64 MB download
    # through one web exchange into the buffer handler against the shell's transport with a plain
    # append callback, the same download through the download object against the web exchange
    # alone, and 50 requests of 256 KB at once through the web request's workers against the same
    # transfers on the shell's transport pool directly.
    ("WebRequestBenchmarks", "BM_WebExchangeBuffer64MB/real_time", "BM_ShellTransportAppend64MB/real_time", 2.0, "time"),
    ("WebRequestBenchmarks", "BM_WWWDownload64MB/real_time", "BM_WebExchangeBuffer64MB/real_time", 2.0, "time"),
    ("WebRequestBenchmarks", "BM_WebRequestConcurrent50/real_time", "BM_ShellPoolConcurrent50/real_time", 2.0, "time"),
    # The event archive: 300 events queued through the session event manager, the container
    # closed at the 300th and saved into a new folder, against the same lines and header written
    # with plain fwrite into a new folder (what the events' records, the jobs and the engine's
    # file layer cost).
    ("CloudServicesBenchmarks", "BM_ArchiveQueueAndSave300", "BM_PlainFwriteOf300Lines", 3.0, "time"),
    # 10,000 archived events (34 containers) sent by the data dispatcher to a loopback server in
    # 334 requests of at most 30 events, against posting the same 334 bodies with the download
    # object in a plain loop, each waiting for its answer. What the dispatcher adds: the archive
    # scan and reads, the body assembly, the block hash, the statistics headers, the jobs and the
    # folder deletes.
    ("CloudServicesBenchmarks", "BM_DispatchTenThousandArchivedEvents", "BM_PlainPostsOfTheSameBodies", 2.0, "time"),
    # 10,000 repeats of one exception through the engine's log list with the exception reporter
    # listening against the same list with no listener: the reporter's share of a log call
    # (the 128-bit hashes of message and stack, the map look-up and count under its lock); the
    # baseline is the list's bare dispatch, so the ratio is large by nature.
    ("ConnectBenchmarks", "BM_LogExceptionRepeatsWithReporter", "BM_LogExceptionRepeatsWithoutReporter", 150.0, "time"),
    # 10,000 custom events of five parameters through the analytics client (the event records,
    # the limits and the hour window, the connect client's stamp, render and queue) against the
    # same texts written with RapidJSON's writer and kept in a list.
    ("ConnectBenchmarks", "BM_CustomEventsThroughTheAnalyticsClient", "BM_CustomEventTextsWithRapidJsonDirectly", 6.0, "time"),
    # Ten seconds at 48 kHz mixed by the audio kit through four nested channel groups holding
    # eight units that each add a buffer of their own, against a plain loop of the same mixing in
    # cache: block by block in a block-sized buffer, each unit's sum written into the other
    # buffer, the finished block stored after the earlier ones as the recording output keeps
    # them. What the kit adds: each unit's output cleared before its read callback, the pull
    # through the network's connections, and the block copied to the output.
    ("AudioKitBenchmarks", "BM_AudioKit_Mix10sThroughNestedGroups", "BM_AudioKit_PlainLoopMixingTheSameBuffersInCache", 3.0, "time"),
    # Ten seconds at 48 kHz stereo through a native gain effect run by the adapter inside the
    # kit's network on the recording output, against the same effect called directly on the same
    # blocks (what the kit's network and the adapter add).
    ("AudioBenchmarks", "BM_GainThroughTheAdapter", "BM_GainCalledDirectly", 9.0, "time"),
    # The sound manager's per-frame update over 1,000 live channels (nothing pending, nothing to
    # retry) against a plain walk doing the same per-channel work: 1,000 records linked one by
    # one, each asked whether it has a kit channel and a position to set again, and two empty
    # lists (the ratio shows what the manager's own lists and records cost).
    ("AudioBenchmarks", "BM_SoundManager_Update1000Channels", "BM_SoundManager_PlainWalkOverChannelRecords1000", 4.0, "time"),
    # The audio manager's frame over 200 playing 3D sources (each refreshing its channel's 3D
    # state: position, pan, spread, reverb, Doppler pitch, volume) against a plain loop making the
    # same kit calls on the same channels and the kit's update (the ratio shows what the
    # sources' curves, rolloff and list walks add).
    ("AudioBenchmarks", "BM_AudioManager_Update200Sources3D", "BM_AudioManager_PlainLoopSameKitCalls200", 3.0, "time"),
    # Five seconds of stereo Vorbis and MPEG sample banks opened through the audio kit (bank read,
    # checks, decode to 16-bit frames) against the bare libvorbis and libmpg123 decoding the same
    # packets to the same frames.
    ("AudioKitBenchmarks", "BM_AudioKit_OpenVorbisBank5s", "BM_BareVorbis_DecodeSamePackets5s", 1.3, "time"),
    ("AudioKitBenchmarks", "BM_AudioKit_OpenMpegBank5s", "BM_BareMpg123_DecodeSameFrames5s", 1.3, "time"),
    ("ShellBenchmarks", "BM_HeadlessLifeCycle10000Ticks", "BM_PlainLoop10000Ticks", 55.0, "time"),
    # The orientation request and surface checks of each tick with nothing to do, then the frame,
    # against the same frames without the checks.
    ("ShellBenchmarks", "BM_ViewChecks10000Ticks", "BM_NoViewChecks10000Ticks", 3.5, "time"),
    # One headless frame of the sample level at 480 x 320 (level 101's hero idle in the on-screen
    # camera among the level's scenery, water and flock: some fifty sprites, two water meshes and
    # the rig) against one frame of the first picture at the same size in the same player run: the
    # process's CPU time between two presents, replayed as manual times.
    ("ShellBenchmarks", "BM_SampleLevelFrame/manual_time", "BM_FirstPictureRunFrame/manual_time", 2.5, "time"),
    # The same frame of level 101 with its UI overlay "SampleHud" drawn against frames of the same
    # run with the overlay's canvas disabled.
    ("ShellBenchmarks", "BM_SampleLevelFrame/manual_time", "BM_SampleLevelFrameWithoutOverlay/manual_time", 1.3, "time"),
    # One headless frame of the first picture at 480 x 320 with its lit stage (the GI-lit floor and
    # red wall, the stage's probe rendering its six faces every frame, the sun's soft shadow, the
    # projector and the device-skinned strip) against frames of the same view in the same player
    # run with the stage's objects switched off (the picture as it was before the stage).
    ("ShellBenchmarks", "BM_FirstPictureRunFrame/manual_time", "BM_FirstPictureRunFrameWithoutStage/manual_time", 10.0, "time"),
    # One headless frame of the sample's world map (the level menu scene with its map screen
    # open on page 1: markers, arrows, indicator, the level buttons and the question's canvas over
    # the nine map pages) against one frame of the first picture in the same player run.
    ("ShellBenchmarks", "BM_MapScreenRunFrame/manual_time", "BM_FirstPictureRunFrame/manual_time", 3.0, "time"),
    # A frame of the sample scene on llvmpipe (two sprites into a render texture, the sprites and
    # the GUI texture on screen) against a frame of the same cameras that only clears their
    # targets (a trend of what drawing the scene adds to a frame).
    ("SampleDataBenchmarks", "BM_FirstPictureFrame/real_time", "BM_ClearOnlyFrame/real_time", 2.5, "time"),
    # A 1,000-entry nested user-info dictionary converted to managed objects
    # and back (notifications), against building the same Hashtable directly.
    ("PlatformNotificationsBenchmarks", "BM_NestedDictionaryToManagedAndBack", "BM_NestedHashtableBuiltDirectly", 6.0, "time"),
    # AnimationPlayable.SetInputs of 64 sources on a 64-input node over the director's natives,
    # its bounds check comparing with the input count, against the same steps with a check
    # that gathers the inputs into an array for every index.
    ("ScriptingAPIBenchmarks", "BM_Playables_SetInputs64_CountCheck", "BM_Playables_SetInputs64_GatheringCheck", 0.25, "time"),
    # An input's weight read by a script: Playable.GetInputWeight through its wrapper (the
    # slot, the handle check against its record's version, the index against the input
    # count) against Playable::GetInputWeight on the director's node.
    ("ScriptingAPIBenchmarks", "BM_Playable_GetInputWeightThroughWrapper", "BM_Playable_GetInputWeightOnTheNode", 8.0, "time"),
    # A script's curve of 1,000 keys in no order: AnimationCurve::Init (a new engine curve,
    # the keys copied out of the managed array and sorted by time with NaN times last)
    # against std::sort by time of a copy of the same keys.
    ("MonoBenchmarks", "BM_AnimationCurve_Init1000UnsortedKeys", "BM_AnimationCurve_SortCopyOf1000Keys", 1.5, "time"),
    # A parameterless serializable event with one stored listener (called
    # through its method record) and three runtime listeners, invoked a
    # million times, against the same four calls made directly.
    ("ManagedAPIBenchmarks", "BM_SerializedEvent_OneStoredThreeRuntimeListeners/iterations:1000000",
     "BM_SerializedEvent_FourDirectCalls/iterations:1000000", 20.0, "time"),
    # The gesture kit's hit test of 200 touch points over 500 box colliders
    # (camera conversion, point query, the walk up to the holder of gestures
    # and its component search) against 200 bare point queries.
    ("GameWorldBenchmarks", "BM_Gestures_HitTest", "BM_Gestures_BareOverlapPoint", 4.0, "time"),
    # The level controller's touchability refresh over 300 registered level
    # objects (their traits read through the world's table, two point
    # queries and the setter each) against the same 600 bare point queries.
    ("GameWorldBenchmarks", "BM_Level_RefreshTouchable", "BM_Level_BarePointQueries", 3.0, "time"),
    # The world map's frame step of a 10-page map with its indicators (two
    # smooth damps, the real-time read, the transform's local position read
    # and written, the event checks) against the two bare smooth damps.
    ("GameVisualsBenchmarks", "BM_MapPanZoom_FrameStep", "BM_MapPanZoom_BareSmoothDamp", 12.0, "time"),
    # 200 sprite fades stepped once each (the Lerp, the frame delta read, the
    # colour read and written) against the same 200 colours read and written.
    ("GameVisualsBenchmarks", "BM_Fades_Step200", "BM_Fades_Write200Directly", 4.5, "time"),
    # A began event of one touch through both of the router's filters (the
    # screen point converted, two layer names looked up, the point query,
    # the world's and the UI's tables asked, the touch tracked) against the
    # bare point query.
    ("GameVisualsBenchmarks", "BM_TouchPick_BeganThroughBothFilters", "BM_TouchPick_BareOverlapPoint", 16.0, "time"),
    # A 1,000-character line typed by the game interface's typed label, one
    # character a step (the shown text read, a string one longer set on the
    # UI text) against appending the same characters one by one to a string.
    ("GameUIBenchmarks", "BM_TypedLabel_Type1000Characters", "BM_TypedLabel_Append1000Characters", 3.0, "time"),
    # 100 proximity fades' frame steps (the followed position read, its 3D
    # distance to the kept midpoint, the alpha written) against the same
    # reads, distances and writes in a plain loop.
    ("GameUIBenchmarks", "BM_ProximityFade_Step100", "BM_ProximityFade_PlainDistances100", 2.5, "time"),
    # One block of 1024 stereo frames through a script filter's OnAudioFilterRead (copied into
    # the pinned shared array, the managed call negating it, copied out) against a native effect
    # doing the same copies around the same negation (what the managed call adds).
    ("AudioBenchmarks", "BM_AudioFilter_BlockThroughScript", "BM_AudioFilter_NativeEffectSameCopies", 4.0, "time"),
    # A particle system from a script: isPlaying through its wrapper against
    # the native body called directly; the emission rate set to two
    # constants through the module value (conversion into one-key curves
    # and their fast forms) against a direct scalar write with its fast
    # forms rebuilt.
    ("ScriptingAPIBenchmarks", "BM_ParticleSystem_IsPlayingThroughWrapper", "BM_ParticleSystem_IsPlayingDirectNative", 1.5, "time"),
    ("ScriptingAPIBenchmarks", "BM_ParticleSystem_SetRateConstantsThroughModule", "BM_ParticleSystem_RateScalarWriteDirect", 3.0, "time"),
    # An animator's bool from a script: Animator.SetBool by name through its
    # wrapper (unwrap, the name's UTF-8 bytes hashed, every controller
    # playable asked) against SetBool with the hash on the controller
    # playable itself.
    ("ScriptingAPIBenchmarks", "BM_Animator_SetBoolStringThroughWrapper", "BM_Animator_SetBoolOnControllerPlayable", 4.0, "time"),
    # Giving 50 tokens from one holder to another with the player-loop frames
    # until every flight has ended (each token's move tween after its random
    # delay, its arrival callback, its drift) against instantiating the same
    # 50 token prefabs.
    ("GameWorldBenchmarks", "BM_Pieces_Give50UntilSettled", "BM_Pieces_Instantiate50Tokens", 10.0, "time"),
    # The hero's gathering piece gathering from 100 holders in range (the
    # circle's overlap query, each collider's tag, controller and edge rule,
    # every token placed in the layout and sent on its flight, a move tween
    # each, the holders emptied and unsolved with their hub events) against
    # the bare overlap query of the same circle.
    ("GameWorldBenchmarks", "BM_Pieces_Gather100HoldersInRange", "BM_Pieces_BareOverlapCircleAll", 150.0, "time"),
    # The parallax step over 8 layers (the camera and each layer read, eased
    # and written through the scripting API) against 8 bare position writes.
    ("GameVisualsBenchmarks", "BM_CameraFollow_EightLayers", "BM_CameraFollow_DirectWrites", 3.0, "time"),
    # The image effect with the inverting shader at 256 x 256 (the texture set
    # on its material, all passes drawn, the device finished) against a plain
    # blit between the same render textures.
    ("GameVisualsBenchmarks", "BM_ImageEffect_Invert256/real_time", "BM_ImageEffect_PlainBlit256/real_time", 2.0, "time"),
    # A frame of the 50-node water line (its wave step through the scripting API, the six
    # vertices of each of its 49 segment meshes replaced, one render of a 128 x 128 view, the
    # device finished) against the same view of one static mesh holding the same triangles.
    ("GameVisualsBenchmarks", "BM_WaterLine_FrameOf49Segments/real_time", "BM_WaterLine_OneStaticMesh49/real_time", 2.5, "time"),
    # The waterfall's per-frame flow (its texture coordinates read from the mesh as a copy,
    # moved, the whole part of vertex 0's taken off, written back) against the same loop over
    # an array the component keeps, written back alike: the default 24 vertices and 244.
    ("GameVisualsBenchmarks", "BM_Waterfall_FlowThroughMesh/5", "BM_Waterfall_FlowKeptArray/5", 15.0, "time"),
    ("GameVisualsBenchmarks", "BM_Waterfall_FlowThroughMesh/60", "BM_Waterfall_FlowKeptArray/60", 12.0, "time"),
    # The splash emitter's burst step over 300 idle emitters (active and playing read through
    # internal calls, one draw each, about 30 replayed with their jitter, time and Play)
    # against 300 bare RandomRangeInt draws.
    ("GameVisualsBenchmarks", "BM_SplashBurst_Step300", "BM_SplashBurst_BareDraws300", 16.0, "time"),
    # One actor-flag change delivered by name to 100 reaction props (the engine's message lookup,
    # the flag read through the world's table, the settled test, a 0.5 s sprite fade started)
    # against starting the same 100 fades directly; sequence event C posted once to 100
    # AnimatorOnEvent listeners (the hub's snapshot dispatch, the type compared, the cue played
    # by name) against the same 100 plays made directly.
    ("GameVisualsBenchmarks", "BM_Reactions_FlagMessageTo100Props", "BM_Reactions_Start100FadesDirectly", 3.0, "time"),
    ("GameVisualsBenchmarks", "BM_Reactions_EventCTo100Animators", "BM_Reactions_100DirectPlays", 3.0, "time"),
    # The event switch relaying 1,000 HUD events (the hub's dispatch to the switch, its type
    # test and its own send of the output) against 1,000 direct sends of the output.
    ("GameVisualsBenchmarks", "BM_EventSwitch_Relay1000", "BM_EventSwitch_DirectSends1000", 12.0, "time"),
    # A player-loop frame with 100 idle information panels checking their fire against a frame
    # with 100 empty behaviours updated instead.
    ("GameVisualsBenchmarks", "BM_RegisteredFader_FrameOf100Checks", "BM_RegisteredFader_FrameOf100EmptyUpdates", 2.0, "time"),
    # A hub KeyDown of w reaching the HUD (the hub's dispatch to the HUD among its listeners, the
    # type read once, the integer rule, the raycast gate, the press and its post) against the
    # HUD's PressActionB called directly (the same post).
    ("GameUIBenchmarks", "BM_Hud_KeyDownThroughTheHub", "BM_Hud_PressActionBDirectly", 6.0, "time"),
    # A PairClosed post with a foreign pair reaching six level directors (the hub's dispatch and
    # list copy, each director's case look-up, hero check and cast) against the six directors'
    # OnPairClosed called directly with the same pair (the same compares).
    ("GameUIBenchmarks", "BM_Directors_PairClosedPostToSix", "BM_Directors_SixDirectOnPairClosedCalls", 25.0, "time"),
    # The sensor state panel's SensorReleased over 100 entries (each entry's casts and live checks,
    # the state read, the target's flag written) against a plain loop reading the same 100 states
    # and writing the same flags.
    ("GameUIBenchmarks", "BM_SensorPanel_Released100", "BM_SensorPanel_PlainLoop100", 8.0, "time"),
    # The screen overlay's Show/Hide pair with the two one-second frames that finish its slide
    # (two move tweens) against its six hub posts and two touch switches made directly with the
    # same two frames.
    ("GameUIBenchmarks", "BM_Overlay_ShowHideWithTheirFrames", "BM_Overlay_SixPostsWithTheSameFrames", 3.0, "time"),
    # The per-frame step of 100 realtime tickers mid-countdown (each reads the real time through
    # the scripting API, truncates and compares with its shown value) against one real-time read
    # and 100 integer compares: the 100 reads are the cost.
    ("GameUIBenchmarks", "BM_Tickers_Step100", "BM_Tickers_OneReadAnd100Compares", 40.0, "time"),
    # The world-map screen's first Open, which clones, parents and refreshes its nine level
    # buttons, against a later Open with the buttons made (the same arrows, fade start,
    # indicator and jump to the start page); both stop the screen's fades untimed. The nine
    # clones of a six-object UI prefab are the cost (about 400 times a later Open).
    ("GameUIBenchmarks", "BM_MapScreen_FirstOpenMakingNineButtons", "BM_MapScreen_LaterOpen", 1000.0, "time"),
    # A two-layer tree of eight clip playables (a layer mixer over two mixers of four, the
    # second layer additive) evaluated 1,000 times against the same eight clips sampled alone
    # 1,000 times (the ratio shows what mapping the curves into the value layout,
    # the blends and the layers add to the sampling; its counter shows that the tree allocates
    # nothing but its TempAlloc temporaries).
    ("AnimationPlayablesBenchmarks", "BM_AnimationPlayables_TwoLayerTree8Clips",
     "BM_AnimationPlayables_EightClipsSampledAlone", 28.0, "time"),
    # The game's bootstrap on the sample's five XML tables (each read through
    # the resources and parsed into its records, the level state restored;
    # the save and preferences load once a run) against pugixml parsing the
    # same five texts.
    ("GameCoreBenchmarks", "BM_Flow_BootstrapSampleTables", "BM_Flow_PugixmlParseSampleTables", 20.0, "time"),
    # The afterimage trail's step (the leader's position put at the front of
    # the history, the cut, the chain pulled together at 0.05 units, ten
    # ghosts placed) against setting the ten ghost positions directly.
    ("GameWorldBenchmarks", "BM_Trail_StepWithTenGhosts", "BM_Trail_SetTenPositionsDirectly", 2.0, "time"),
    # 100 actor flags recomputed on one LevelStateSaved (the hub's dispatch,
    # each flag's case table, the running level's record fetched and five
    # entries read) against the same record fetches and entry reads done
    # directly.
    ("GameWorldBenchmarks", "BM_Flags_Recompute100OnOneSave", "BM_Flags_SameRecordReadsDirectly", 1.5, "time"),
    # 1,000 fixed steps of the hero's walking motor (the state, the pace, the
    # facing, the body's vertical velocity read, the velocity written, the
    # arrival and progress tests), each with its 2D physics step, against
    # the same velocities set on the same body directly before the same steps.
    ("GameWorldBenchmarks", "BM_HeroMotor_Walk1000Steps", "BM_HeroMotor_SetVelocity1000Steps", 1.5, "time"),
    # The door's hero check over 50 doors (UpdateButton kind 2: the area's
    # rectangle from the gate's position and its box collider, the hero
    # layer's mask, the area query, the open and ready tests, the button
    # shown or hidden) against the same 50 bare area queries.
    ("GameWorldBenchmarks", "BM_Gates_DoorCheck50", "BM_Gates_BareAreaQueries50", 3.0, "time"),
    # 20 lifts travelling 0.7 units in 13 frames, each with a hero on board
    # and three colliders of the travel-block layer in its range (StartMove's
    # circle query and switching, the heroes parented and carried, the
    # arrivals switching the colliders back, the releases), against the same
    # 20 lifts and tweens travelling empty.
    ("GameWorldBenchmarks", "BM_Carriers_Travel20WithHeroes", "BM_Carriers_Travel20Empty", 4.0, "time"),
    # 200 SavePointReached deliveries to the scene's save marker (the hub's
    # dispatch with its event and listener snapshot, the marker's case
    # table, the save-point test, the point's position read and the marker's
    # written, the replay without an animator) against the same 200 position
    # reads and writes done directly.
    ("GameWorldBenchmarks", "BM_SavePoint_Deliver200ToMarker", "BM_SavePoint_Bare200PositionWrites", 15.0, "time"),
    # 50 level-mechanism stretchers moving out by a unit and back in 8 frames
    # (their Activate or Deactivate stopping and starting two move tweens
    # each, the tweens' steps, every frame's box offset and size from anchor
    # B's place, the touchability refresh of every tenth frame over an empty
    # level) against the same 100 anchor tweens started directly and run for
    # the same frames.
    ("GameWorldBenchmarks", "BM_Mechanisms_50StretchersMoving", "BM_Mechanisms_BareAnchorTweens", 2.5, "time"),
    # One TokensGathered delivered to 100 fade-by-hero components (the hub's
    # dispatch with its event and listener snapshot, each component's case
    # table, the hero's token count through the level controller, the second
    # sprite's alpha read and found hidden) against the same 100 alpha reads
    # and visibility tests done directly.
    ("GameWorldBenchmarks", "BM_TutorialFades_Deliver100", "BM_TutorialFades_Direct100AlphaReads", 30.0, "time"),
    # 100 lines of a 100-line story told by a story piece's AdvanceLine (per line the bubble's busy
    # test, two hub events, the line's text, the bubble and the sound; the set's line count is taken
    # once, at its first line, reading its 100 texts and the missing 101st) against the same 100
    # line texts read directly from the text table: about 9 (it was about 100 while every advance
    # counted the set again).
    ("GameWorldBenchmarks", "BM_Story_Advance100Lines", "BM_Story_Direct100TextReads", 20.0, "time"),
    # One frame of a level 30 units wider than the screen, its camera bounds
    # trigger's two rigs following a moving target within their bounds (the
    # background's 0.3 share) and a placed screen anchor, against the same
    # frame with the rigs paused.
    ("GameWorldBenchmarks", "BM_CameraBounds_FrameRigsFollowing", "BM_CameraBounds_FrameRigsPaused", 3.0, "time"),
    # A 2D freeform directional blend tree of 16 leaves (two rings of eight, every child a
    # neighbour of every other) evaluated 100,000 times against a 1D tree of the same 16 leaves
    # evaluated as often (the ratio shows what the polar bands over all pairs cost
    # beside the thresholds; its counter shows that evaluation allocates nothing).
    ("AnimationStateMachinesBenchmarks", "BM_BlendTree_Freeform2D16Leaves",
     "BM_BlendTree_OneDimensional16Leaves", 60.0, "time"),
    # UpdateStateMachines of 100 controller playables of one 20-state controller (a ring of
    # exit-time transitions, every state a 1D tree of two leaves, an any-state transition on a
    # trigger set every 40th frame) for 60 frames against the plain state lookups of the same
    # frames, one FindStateIndex per controller. The ratio (about 45) is what a frame of a
    # state machine must do beside finding a state: per controller and frame the layer's
    # state time advanced, the current state's exit-time transitions and the any-state
    # transition's trigger condition tested in the evaluation's order, a transition started
    # or ended with its interruption rules, the 1D tree's two weights computed and written
    # into the mixer's inputs, the trigger consumed, the state messages recorded; its counter
    # shows that no frame after the first allocates.
    ("AnimationStateMachinesBenchmarks", "BM_StateMachine_UpdateStateMachines100Controllers20States",
     "BM_StateMachine_PlainStateLookups100Controllers20States", 75.0, "time"),
    # The animator's update and evaluate passes over a batch of 1, 50, 124 and 125 animators
    # (each playing one looping clip on the child below it, 10 frames a run) against the same
    # animators run one at a time, a batch of one record each (the ratio shows what
    # one job group per pass saves; the counter shows that batches of up to 124 take no heap
    # block on the main thread and 125 take the two TempAlloc lists of each frame).
    ("AnimatorBenchmarks", "BM_Animator_Batch/1/real_time", "BM_Animator_OneAtATime/1/real_time", 1.6, "time"),
    ("AnimatorBenchmarks", "BM_Animator_Batch/50/real_time", "BM_Animator_OneAtATime/50/real_time", 1.4, "time"),
    ("AnimatorBenchmarks", "BM_Animator_Batch/124/real_time", "BM_Animator_OneAtATime/124/real_time", 1.0, "time"),
    ("AnimatorBenchmarks", "BM_Animator_Batch/125/real_time", "BM_Animator_OneAtATime/125/real_time", 0.5, "time"),
    # The immediate-mode GUI's control IDs of one pass (100 components of 100 controls: the
    # search by hint from the cursor and the Tab bookkeeping of a key-down event) against a
    # plain counter loop writing the same 10,000 entries.
    ("IMGUIBenchmarks", "BM_GUIState_ControlIDsOfOnePass", "BM_GUIState_PlainCounterLoop", 6.0, "time"),
    # 1,000 labels of one text drawn with a style on the OpenGL ES device (state choice, the
    # cached generator found by its settings, placement, the clip matrix, the text material)
    # against 1,000 draws of that generator's mesh with the same pass made directly.
    ("IMGUIBenchmarks", "BM_GUIStyle_Draw1000LabelsThroughTheCachedGenerator",
     "BM_GUIStyle_Draw1000GeneratorMeshesDirectly", 2.0, "time"),
    # 100,000 style look-ups by name in a skin (names in mixed case folded and found in its cache)
    # against a plain case-insensitive map of the same names.
    ("ScriptingAPIBenchmarks", "BM_GUISkin_GetStyleByName", "BM_GUISkin_PlainCaseInsensitiveMap", 2.0, "time"),
    # One frame of automatic GUI layout of 200 controls in 20 rows (recorded, measured through the
    # styles, placed, read back) against placing the same rectangles from precomputed sizes; the
    # baseline skips the recording and measuring, so the ratio is large by design.
    ("ScriptingAPIBenchmarks", "BM_GUILayout_LayoutAndReplay200Controls", "BM_GUILayout_PlacePrecomputedRectangles",
     600.0, "time"),
    # One GUI frame of 50 layout-using script components of 4 controls each through the module's
    # hooks (dispatch, layout pass, depth order, repaint) against the same GUI code run directly,
    # a GUI pass per component and event, without the module's dispatch.
    ("ScriptingAPIBenchmarks", "BM_GUIDispatch_FrameOf50ComponentsThroughTheModule",
     "BM_GUIDispatch_FrameOf50ComponentsRunDirectly", 1.5, "time"),
    # Quaternion.Euler and LookRotation through their wrappers (the degrees conversion, the
    # filled slot, the native body) against the engine's routines called directly, and 10^6
    # Random.Range draws through the wrapper against the same draws and blend written as one
    # xorshift loop over local state (the call through the filled slot per draw is the
    # wrapper's share).
    ("ScriptingAPIBenchmarks", "BM_Math_EulerThroughWrapper", "BM_Math_EulerEngineDirect", 1.5, "time"),
    ("ScriptingAPIBenchmarks", "BM_Math_LookRotationThroughWrapper", "BM_Math_LookRotationEngineDirect", 3.0, "time"),
    ("ScriptingAPIBenchmarks", "BM_Math_RandomRangeThroughWrapper", "BM_Math_RandomRangePlainXorshift", 8.0, "time"),
    # Image conversions of a 2048 x 2048 RGB565 image against a memcpy of the same bytes: one
    # row converter per row into RGB24, and the chained conversion into RGBA32 (each pixel's
    # channels unpacked, widened and stored, which the copy does not do).
    # The procedural kit: a 256 x 256 value-noise output against a constant
    # output of the same size through the same engine path (about 2x here).
    ("SubstanceKitBenchmarks", "BM_SubstanceNoiseOutput256", "BM_SubstanceConstantOutput256", 4.0, "time"),
    # The processing system's frame that delivers 40 generated 256 x 256 outputs (the processed
    # data adopted, each output uploaded into its procedural texture, the pixel blocks freed, the
    # fence asked for) against the same 40 pixel blocks uploaded in place into 40 plain textures,
    # on the same OpenGL ES device (llvmpipe). Measured 4.6 to 7.9 times the plain uploads on a
    # loaded machine: the delivered blocks are fresh from the computation each frame, the plain
    # ones stay in cache.
    ("ProceduralBenchmarks", "BM_ProceduralDelivery_FortyOutputs256InOneFrame/iterations:40",
     "BM_ProceduralDelivery_SamePixelsIntoFortyPlainTextures", 12.0, "time"),
    ("TexturesBenchmarks", "BM_ImageConversion_RGB565ToRGB24", "BM_ImageConversion_MemcpySameBytes", 35.0, "time"),
    ("TexturesBenchmarks", "BM_ImageConversion_RGB565ToRGBA32Chained", "BM_ImageConversion_MemcpySameBytes", 55.0, "time"),
    # PNG encoding of a screenshot-like 1024 frame at zlib level 6 against level 1: the
    # compressor's deeper match search is the difference.
    ("TexturesBenchmarks", "BM_PNGEncoding_Screenshot1024/6", "BM_PNGEncoding_Screenshot1024/1", 8.0, "time"),
    # Image scaling of RGBA32 and RGB565 images: the fixed-point bilinear mode (2) against
    # stb_image_resize (3) on the same image and size; the fixed-point path must stay faster.
    ("TexturesBenchmarks", "BM_ImageScaling_RGBA32/mode:2/size:1024", "BM_ImageScaling_RGBA32/mode:3/size:1024", 0.3, "time"),
    ("TexturesBenchmarks", "BM_ImageScaling_RGBA32/mode:2/size:2560", "BM_ImageScaling_RGBA32/mode:3/size:2560", 0.8, "time"),
    ("TexturesBenchmarks", "BM_ImageScaling_RGB565Half/mode:2", "BM_ImageScaling_RGB565Half/mode:3", 0.2, "time"),
    # Surface-owner lookups (hits and misses) in the render textures' open-addressing map against
    # std::unordered_map on the same keys. Measured 2.7, 4.0 and 5.9 times the standard map's time
    # at 8, 64 and 1,024 entries: the limits hold those figures; the map does not beat the
    # standard one on these keys.
    ("TexturesBenchmarks", "SurfaceOwnerMapLookup/8", "UnorderedMapLookup/8", 5.0, "time"),
    ("TexturesBenchmarks", "SurfaceOwnerMapLookup/64", "UnorderedMapLookup/64", 7.0, "time"),
    ("TexturesBenchmarks", "SurfaceOwnerMapLookup/1024", "UnorderedMapLookup/1024", 10.0, "time"),
    # The anisotropic mode change of a quality-level change over 10,000 textures (each found
    # through the object registry and clamping its anisotropy) against the same number of
    # sampler calls made straight to the null device.
    ("TexturesBenchmarks", "BM_SetAnisotropicModeOverAllTextures", "BM_DirectSamplerCallsForAllTextures", 25.0, "time"),
    # ETC2 RGBA decoding of a 1024 x 1024 image against a memcpy of its decoded output: every
    # 4 x 4 block's mode, colours and alpha decoded.
    ("TexturesBenchmarks", "BM_TextureDecompression_ETC2RGBA1024", "BM_TextureDecompression_MemcpyOfTheOutput", 130.0, "time"),
    # Making a pass current at steady state on the null device against the device calls it
    # makes, and the same on a device applying prepared parameters (one temporary parameter
    # buffer filled per call); parsing a 1 MB shader text against its scanner alone; a cached
    # variant choice against the full search over 256 variants; a property found by the
    # sheet's linear scan against a hash map of the same keys; the sheet hash (three chained
    # passes) against one pass over the same bytes.
    ("ShadersBenchmarks", "BM_MakeCurrent", "BM_MakeCurrentDeviceCallsOnly", 9.0, "time"),
    ("ShadersBenchmarks", "BM_MakeCurrentPreparedParameters", "BM_MakeCurrentDeviceCallsOnly", 40.0, "time"),
    ("ShadersBenchmarks", "BM_ParseShaderText", "BM_ScanShaderTextOnly", 2.5, "time"),
    ("ShadersBenchmarks", "BM_GetMatchingSubProgramCached", "BM_FindBestSubProgram", 0.01, "time"),
    ("ShadersBenchmarks", "BM_FindShaderVectorInSheet", "BM_FindVectorInHashMap", 12.0, "time"),
    ("ShadersBenchmarks", "BM_SheetComputeHash", "BM_MurmurHash2AOnePass", 2.0, "time"),
    # 100,000 points through WorldToScreenPoint and ScreenPointToRay against the bare
    # clip-matrix products and divides they are built on (the conversions also build the
    # viewport and, for the ray, unproject two points and normalise); the light-probe walk
    # started from the previous result against the same queries started from a random cell.
    ("CameraBenchmarks", "BM_WorldToScreenPoint", "BM_BareClipProducts", 12.0, "time"),
    ("CameraBenchmarks", "BM_ScreenPointToRay", "BM_BareClipProducts", 32.0, "time"),
    ("CameraBenchmarks", "BM_WalkFromPreviousCell", "BM_WalkFromRandomCell", 0.1, "time"),
    # Archive reads through the reader's block cache against the codecs decoding the same bytes
    # directly, in throughput: LZ4 chunks read from the cache, one streamed LZMA block cold (the
    # whole stream decoded) and cached.
    ("FilesBenchmarks", "BM_ArchiveLz4ChunksCached", "BM_Lz4DecodeDirect", 0.5, "rate"),
    ("FilesBenchmarks", "BM_ArchiveLzmaStreamedCold", "BM_LzmaDecodeDirect", 0.7, "rate"),
    ("FilesBenchmarks", "BM_ArchiveLzmaStreamedCached", "BM_LzmaDecodeDirect", 50.0, "rate"),
    # The ring-buffer memory file between a producer and a consumer thread with the default
    # four-block limit against unbounded, in throughput: the bounded producer waits for the
    # consumer's releases.
    # One GI system's six files through the stream's 4,096-byte window
    # against the same readers sending every read to the file.
    ("GIBenchmarks", "BM_GIData_ReadSystemThroughWindow", "BM_GIData_ReadSystemUnbuffered", 1.0, "time"),
    # One GI radiosity solve of 1,024 points into a 64 x 64 output on four
    # engine worker threads against one (the same bits either way). The solve
    # is small: the hand-over of two task lists to the workers is a large part
    # of it, so the limit only guards against the threads getting in each
    # other's way much more than they do.
    ("GIBenchmarks", "BM_GISolve_1024PointsInto64x64_4Threads/real_time", "BM_GISolve_1024PointsInto64x64_1Thread/real_time", 1.6, "time"),
    # The GI runtime's LoadSystems over a mapping of 200 systems left as it
    # is against one whose last system comes and goes each time (its files
    # read, added, removed and unloaded).
    ("GIBenchmarks", "BM_GIRuntime_LoadSystemsUnchanged200", "BM_GIRuntime_LoadSystemsChanged200", 0.8, "time"),
    # One GI frame of the sample room with nothing changed (the kit update
    # alone; a converged system is not solved again) against the first frame
    # after a load (materials and the environment again, a solve).
    ("GIBenchmarks", "BM_GIRuntime_UnchangedFrame", "BM_GIRuntime_FirstFrame", 0.5, "time"),
    ("FilesBenchmarks", "BM_RingBufferBounded/writeBytes:4096/real_time", "BM_RingBufferUnbounded/writeBytes:4096/real_time", 0.3, "rate"),
    ("FilesBenchmarks", "BM_RingBufferBounded/writeBytes:32768/real_time", "BM_RingBufferUnbounded/writeBytes:32768/real_time", 0.2, "rate"),
    ("FilesBenchmarks", "BM_RingBufferBounded/writeBytes:100000/real_time", "BM_RingBufferUnbounded/writeBytes:100000/real_time", 0.3, "rate"),
    # 1,000 chunks a frame through the null device's dynamic VBO against the same bytes written
    # into a plain array; texture ID lookups in the device's map against std::unordered_map;
    # vertex-layout lookups of published layouts (no lock) against pending ones (under the
    # cache's mutex) from 4 and 8 threads.
    ("GfxDeviceBenchmarks", "BM_DynamicVBOChunksOnTheNullDevice", "BM_SameBytesIntoAPlainArray", 5.0, "time"),
    ("GfxDeviceBenchmarks", "BM_TextureIdMapLookup/64", "BM_TextureIdStdUnorderedMapLookup/64", 5.0, "time"),
    ("GfxDeviceBenchmarks", "BM_TextureIdMapLookup/1024", "BM_TextureIdStdUnorderedMapLookup/1024", 5.0, "time"),
    ("GfxDeviceBenchmarks", "BM_TextureIdMapLookup/16384", "BM_TextureIdStdUnorderedMapLookup/16384", 2.5, "time"),
    ("GfxDeviceBenchmarks", "BM_DeclarationLookupPublished/real_time/threads:4", "BM_DeclarationLookupPending/real_time/threads:4", 0.3, "time"),
    ("GfxDeviceBenchmarks", "BM_DeclarationLookupPublished/real_time/threads:8", "BM_DeclarationLookupPending/real_time/threads:8", 0.3, "time"),
    # On a real OpenGL ES context (llvmpipe): the buffer pool against a fresh GL buffer per
    # request; redundant state sets through the state cache against the same GL calls; prebuilt
    # state objects bound through the device against the raw GL calls they stand for; draws
    # with the value cache against without; texture uploads through the device (straight,
    # converted, DXT5 and ETC2 decoded on the CPU) against raw glTexSubImage2D of RGBA bytes.
    # The Metal device on the stand-in, 10,000 draws an iteration: each
    # draw's constants through the ring (its block reserved, the prepared
    # records walked and converted, the block copied on for the next draw)
    # against copying the same value bytes into one buffer; pipeline look-ups
    # in a warm cache (keys built and found) against building the keys alone.
    ("GfxDeviceMetalBenchmarks", "BM_MetalConstantWritesThroughTheRing", "BM_MetalConstantBytesCopiedIntoOneBuffer", 30.0, "time"),
    ("GfxDeviceMetalBenchmarks", "BM_MetalPipelineLookupsWarmCache", "BM_MetalPipelineKeysBuiltAlone", 2.5, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_BufferPoolAcquireRelease", "BM_BufferPerRequestGenDataDelete", 0.6, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_RedundantStateSetsThroughCache", "BM_RedundantStateSetsDirect", 0.5, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_BindStateObjectsThroughDevice", "BM_RawGLStateCalls", 0.5, "time"),
    # Skinning 20 meshes of 2,000 vertices through transform feedback against
    # the same skinning on the CPU uploaded into the same buffers. llvmpipe
    # runs the skinning program on the CPU itself (about 3 times the plain
    # loop here); the limit keeps the device path from growing past that.
    ("GfxDeviceGLESBenchmarks", "BM_GpuSkinning_20Meshes2000Vertices", "BM_CpuSkinning_20Meshes2000Vertices", 5.0, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_DrawsWithUnchangedValues/valueCache:1", "BM_DrawsWithUnchangedValues/valueCache:0", 1.3, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_TextureUploadRGBA32", "BM_TextureUploadRawTexSubImage", 2.0, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_TextureUploadARGB32Converted", "BM_TextureUploadRawTexSubImage", 15.0, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_TextureUploadDXT5Decompressed", "BM_TextureUploadRawTexSubImage", 35.0, "time"),
    ("GfxDeviceGLESBenchmarks", "BM_TextureUploadETC2Decompressed", "BM_TextureUploadRawTexSubImage", 100.0, "time"),
    # 50 passes a frame through the threaded client called as one recorded display list
    # against the same passes written command by command each frame.
    ("GfxDeviceThreadedBenchmarks", "BM_Client_FiftyPassesCalledAsADisplayList", "BM_Client_FiftyPassesWrittenEachFrame", 0.5, "time"),
    # Light culling of 1,000 lights for 4 cameras and per-object light lists of 10,000 nodes
    # through the job system (argument 0) against one thread (argument 1), in real time: on a
    # machine loaded 30 to 40 the culling measured 0.77 and 1.23 in two runs, the light lists
    # 0.95 and 0.68 (the workers share the cores with the load).
    ("LightsBenchmarks", "BM_CullLightsFourCameras/0/real_time", "BM_CullLightsFourCameras/1/real_time", 1.6, "time"),
    ("LightsBenchmarks", "BM_PerObjectLights/0/real_time", "BM_PerObjectLights/1/real_time", 1.6, "time"),
    # 10,000 pass activations through a material with a render-state property written before
    # each (the derived keys refreshed every time) against the steady activations.
    ("MaterialsBenchmarks", "BM_MaterialActivatePassAfterStateWrite", "BM_MaterialActivatePassSteady", 5.5, "time"),
    # 1,000 small meshes merged into dynamic batches (vertices transformed on the CPU) against a
    # model matrix and a draw each; a 100,000-vertex mesh read compressed (every attribute
    # decoded) against read uncompressed (block copies); the batch vertex transform's fast and
    # general kernels against its scalar reference; float colours converted to bytes (inside and
    # partly outside [0, 1]) against a plain copy; the skeleton mesh rebuilt with a changing
    # vertex count, and with a job holding the previous frame's payload, against in place.
    ("MeshesBenchmarks", "BM_DrawSmallMeshesDynamicallyBatched", "BM_DrawSmallMeshesOneByOne", 3.5, "time"),
    ("MeshesBenchmarks", "BM_ReadCompressedMesh", "BM_ReadUncompressedMesh", 30.0, "time"),
    ("MeshesBenchmarks", "BM_TransformBatchVerticesFast", "BM_TransformBatchVerticesScalarReference", 0.3, "time"),
    ("MeshesBenchmarks", "BM_TransformBatchVerticesGeneral", "BM_TransformBatchVerticesScalarReference", 1.6, "time"),
    ("MeshesBenchmarks", "BM_ConvertFloatColorsToBytes/0", "BM_CopySameVertexBytes", 15.0, "time"),
    ("MeshesBenchmarks", "BM_ConvertFloatColorsToBytes/1", "BM_CopySameVertexBytes", 35.0, "time"),
    ("MeshesBenchmarks", "BM_RebuildSkeletonMesh/changingCount:1/jobHolds:0", "BM_RebuildSkeletonMesh/changingCount:0/jobHolds:0", 2.0, "time"),
    ("MeshesBenchmarks", "BM_RebuildSkeletonMesh/changingCount:0/jobHolds:1", "BM_RebuildSkeletonMesh/changingCount:0/jobHolds:0", 2.5, "time"),
    # A script object's 10^6 floats in two arrays: binary write, binary read and the read
    # guided by a stored type tree against a memcpy of the same bytes.
    ("MonoBenchmarks", "BM_ScriptFieldWriteMillionFloats", "BM_ScriptFieldMemcpyMillionFloats", 30.0, "time"),
    ("MonoBenchmarks", "BM_ScriptFieldReadMillionFloats", "BM_ScriptFieldMemcpyMillionFloats", 2.0, "time"),
    ("MonoBenchmarks", "BM_ScriptFieldTolerantReadMillionFloats", "BM_ScriptFieldMemcpyMillionFloats", 4.0, "time"),
    # A player-loop frame whose update phase calls 10,000 behaviours against a plain loop making
    # the same 10,000 calls.
    ("PlayerBenchmarks", "BM_PlayerLoopFrameWith10000Behaviours", "BM_PlainLoopOver10000Behaviours", 1.5, "time"),
    # Sorting 100,000 render items with the opaque comparator through the entry and node
    # indirection against std::sort on a plain 64-bit key per item.
    ("RenderLoopsBenchmarks", "BM_SortOpaqueRenderObjects/0", "BM_StdSortPlainKeys", 20.0, "time"),
    ("RenderLoopsBenchmarks", "BM_SortOpaqueRenderObjects/1", "BM_StdSortPlainKeys", 15.0, "time"),
    # The depth pass's items of 10,000 nodes from the nodes (view depths and the cast-shadows
    # test computed) against from an entry list of the same slots: both choose the shadow-caster
    # pass per slot and sort in one job.
    ("RenderLoopsBenchmarks", "BM_DepthItemsFromNodes10000", "BM_DepthItemsFromEntryList10000", 1.3, "time"),
    # The deferred shading loop's sort and classification of 10,000 opaque entries as a sort job and a
    # classification job after it against the same two steps on the calling thread (the ratio is
    # what handing them to the workers costs while the main thread has nothing else to do).
    ("RenderLoopsBenchmarks", "BM_DeferredSortAndClassifyOnJobs10000", "BM_DeferredSortAndClassifyOneThread10000", 2.5, "time"),
    # One camera's opaque pass with 32 point lights over a lit object: legacy deferred lighting
    # (normals pass, lights into the light buffer, final pass) against deferred shading (G-buffer,
    # the same lights into the lighting target, final pass).
    ("RenderLoopsBenchmarks", "BM_LegacyDeferredLights32", "BM_DeferredShadingLights32", 2.0, "time"),
    # 64 point lights over 16 lit objects: deferred shading (the G-buffer, each light once into the
    # lighting target, final pass) against the forward loop lighting each object with its base pass
    # and one additional pass per light (1,024 light passes).
    ("RenderLoopsBenchmarks", "BM_DeferredShadingPointLights64", "BM_ForwardAdditivePointLights64", 1.0, "time"),
    # A command buffer of 50 commands (global values and clears) prepared and executed against the
    # same 50 calls issued directly (the ratio shows what the two stream walks add per command).
    ("RenderLoopsBenchmarks", "BM_CommandBufferExecute50", "BM_CommandBufferSameCallsDirectly50", 6.0, "time"),
    # The reflection samples of 10,000 renderers chosen from 16 cube probes against the same 10,000
    # renderers receiving the default sample (no probe placed).
    ("RenderLoopsBenchmarks", "BM_ReflectionProbeSelection10000Over16", "BM_ReflectionProbeDefaultOnly10000", 40.0, "time"),
    # The strips of 1,000 halos written by 16 geometry jobs on the job queue against the same
    # vertices written on one thread (the ratio is the jobs' speed-up, below 1 with idle cores).
    ("RenderLoopsBenchmarks", "BM_HaloGeometryJobs1000", "BM_HaloGeometryOneThread1000", 2.0, "time"),
    # Filling one render node per renderer for 10,000 renderers against copying their data
    # blocks into the same nodes.
    ("RenderersBenchmarks", "BM_Fill10000RenderNodes", "BM_Copy10000RendererDataBlocks", 10.0, "time"),
    # A sprite frame of 2,000 and 10,000 renderers batched (one run per texture, vertices
    # written by jobs) against every visible node drawn alone.
    ("SpritesBenchmarks", "BM_SpriteFrame_Batched/2000/real_time", "BM_SpriteFrame_Unbatched/2000/real_time", 0.5, "time"),
    ("SpritesBenchmarks", "BM_SpriteFrame_Batched/10000/real_time", "BM_SpriteFrame_Unbatched/10000/real_time", 0.3, "time"),
    # One mouse move through the dispatcher with a component declaring 20 GUI windows (each declared,
    # laid out through GUI.CallWindowDelegate and its layout group, the move handed to the window
    # under the mouse) against the same dispatch with no window: the windows' own work, so the ratio
    # is large by design (about 30 in the last runs).
    ("ScriptingAPIBenchmarks", "BM_GUIWindows_OneMoveThrough20Windows", "BM_GUIWindows_OneMoveWithNoWindow", 60.0, "time"),
    # Frustum tests of 100,000 boxes against 6 planes, four planes at a time against one
    # plane at a time; the SIMD transform, vertex, sprite and skinning kernels against their
    # scalar references on the same inputs. The SIMD forms must stay faster.
    ("BaseBenchmarks", "BM_FourWidePlaneTests", "BM_PlainPlaneTests", 1.0, "time"),
    ("BaseBenchmarks", "MultiplyMatrixArray/SIMD", "MultiplyMatrixArray/Scalar", 1.0, "time"),
    ("BaseBenchmarks", "MultiplyMatrixArrayWithBase/SIMD", "MultiplyMatrixArrayWithBase/Scalar", 1.0, "time"),
    ("BaseBenchmarks", "TransformVertices/SIMD/0", "TransformVertices/Scalar/0", 0.35, "time"),
    ("BaseBenchmarks", "TransformVertices/SIMD/8", "TransformVertices/Scalar/8", 0.35, "time"),
    ("BaseBenchmarks", "TransformVertices/SIMD/14", "TransformVertices/Scalar/14", 0.35, "time"),
    ("BaseBenchmarks", "TransformSprites/SIMD_NormalTangent", "TransformSprites/Scalar_NormalTangent", 0.4, "time"),
    ("BaseBenchmarks", "Skin1Bone/SIMD_P", "Skin1Bone/Scalar_P", 0.4, "time"),
    ("BaseBenchmarks", "Skin4Bones/SIMD_PNT", "Skin4Bones/Scalar_PNT", 0.7, "time"),
    # Temporary allocation against glibc malloc of the same sizes: one block allocated and
    # freed per iteration, and bursts of 64 blocks freed in reverse; the stack allocator
    # directly and through the memory manager's TempAlloc label as engine code uses it; the
    # job-temporary linear allocator shared by one and by four threads (one allocator for all,
    # as jobs share it) against malloc on as many threads (four threads in processor time).
    # On four threads that really run at once every allocation adds to its block's live count
    # and used bytes and every free takes from the live count, all on the block record's one
    # cache line, which then moves between processors for each of them (about 300 ns a pair
    # against malloc's 27 in its per-thread arenas); the ratio is low only when the four
    # threads seldom run at the same moment.
    ("BaseBenchmarks", "BM_StackAllocator_AllocFree/16", "BM_Malloc_AllocFree/16", 2.0, "time"),
    ("BaseBenchmarks", "BM_StackAllocator_AllocFree/256", "BM_Malloc_AllocFree/256", 1.6, "time"),
    ("BaseBenchmarks", "BM_StackAllocator_AllocFree/4096", "BM_Malloc_AllocFree/4096", 1.0, "time"),
    # (Through the label one block per iteration measured 2.6 and 3.7, 2.1 and 3.6, 0.93 and
    # 1.23 in two runs on a machine loaded 30 to 40.)
    ("BaseBenchmarks", "BM_TempAllocLabel_AllocFree/16", "BM_Malloc_AllocFree/16", 6.0, "time"),
    ("BaseBenchmarks", "BM_TempAllocLabel_AllocFree/256", "BM_Malloc_AllocFree/256", 6.0, "time"),
    ("BaseBenchmarks", "BM_TempAllocLabel_AllocFree/4096", "BM_Malloc_AllocFree/4096", 2.5, "time"),
    ("BaseBenchmarks", "BM_StackAllocator_Burst/16", "BM_Malloc_Burst/16", 1.5, "time"),
    ("BaseBenchmarks", "BM_StackAllocator_Burst/256", "BM_Malloc_Burst/256", 1.0, "time"),
    ("BaseBenchmarks", "BM_StackAllocator_Burst/4096", "BM_Malloc_Burst/4096", 1.5, "time"),
    ("BaseBenchmarks", "BM_TempAllocLabel_Burst/16", "BM_Malloc_Burst/16", 3.0, "time"),
    ("BaseBenchmarks", "BM_TempAllocLabel_Burst/256", "BM_Malloc_Burst/256", 2.0, "time"),
    ("BaseBenchmarks", "BM_TempAllocLabel_Burst/4096", "BM_Malloc_Burst/4096", 2.0, "time"),
    ("BaseBenchmarks", "BM_ThreadsafeLinearAllocator_Burst/real_time/threads:1", "BM_Malloc_ThreadedBurst/real_time/threads:1", 1.0, "time"),
    # On four threads at once the allocator's algorithm makes each allocation and free an atomic add on
    # its block's record, one cache line shared by the four threads: against malloc's same bursts making
    # the same adds on a record shared the same way, in processor time (when the four threads run at
    # once every add moves the line between processors; when the load leaves them taking turns it does
    # not, on both sides alike). malloc's own bursts on four threads against one, in processor time:
    # its per-thread arenas share nothing.
    ("BaseBenchmarks", "BM_ThreadsafeLinearAllocator_Burst/real_time/threads:4", "BM_MallocWithSharedBlockCounters_ThreadedBurst/real_time/threads:4", 2.5, "cpu"),
    ("BaseBenchmarks", "BM_MallocWithSharedBlockCounters_ThreadedBurst/real_time/threads:1", "BM_Malloc_ThreadedBurst/real_time/threads:1", 1.5, "cpu"),
    ("BaseBenchmarks", "BM_Malloc_ThreadedBurst/real_time/threads:4", "BM_Malloc_ThreadedBurst/real_time/threads:1", 1.5, "cpu"),
    # Erasing every one of 100,000 keys from the instance-ID map against std::unordered_map.
    ("ObjectsBenchmarks", "BM_InstanceIDMap_Erase", "BM_UnorderedMap_Erase", 1.2, "time"),
    # The job queue's round trips of empty jobs against TBB doing the same empty work with as many
    # threads (workers plus the caller; workers 0 is the caller alone): one job scheduled and waited
    # for, 256 single-job groups (alone, or released through one batch) against 256 tasks of one task
    # group, and a for-each of 16 or 1,024 empty iterations with its combine call against a
    # parallel_for over as many; in real time, as the workers' time counts. The job queue's idle
    # workers wait on its semaphore at once, so a round trip that a worker takes includes waking it (a
    # system call) and its way back to sleep, where TBB's idle workers spin for a while first: that is
    # most of the larger ratios with workers (about 3 to 35 in two runs on a machine loaded 15 to 40).
    ("BaseBenchmarks", "BM_ScheduleAndWaitOneJob/workers:0/kind:0/real_time", "BM_TbbOneTaskAndWait/workers:0/real_time", 3.0, "time"),
    ("BaseBenchmarks", "BM_ScheduleAndWaitOneJob/workers:3/kind:0/real_time", "BM_TbbOneTaskAndWait/workers:3/real_time", 20.0, "time"),
    ("BaseBenchmarks", "BM_ScheduleAndWaitOneJob/workers:3/kind:1/real_time", "BM_TbbOneTaskAndWait/workers:3/real_time", 6.0, "time"),
    ("BaseBenchmarks", "BM_ScheduleManyThenWait/workers:0/real_time", "BM_TbbManyTasksThenWait/workers:0/real_time", 5.5, "time"),
    ("BaseBenchmarks", "BM_ScheduleManyThenWait/workers:1/real_time", "BM_TbbManyTasksThenWait/workers:1/real_time", 35.0, "time"),
    ("BaseBenchmarks", "BM_ScheduleManyThenWait/workers:3/real_time", "BM_TbbManyTasksThenWait/workers:3/real_time", 30.0, "time"),
    ("BaseBenchmarks", "BM_BatchManyThenWait/workers:0/real_time", "BM_TbbManyTasksThenWait/workers:0/real_time", 5.5, "time"),
    ("BaseBenchmarks", "BM_BatchManyThenWait/workers:3/real_time", "BM_TbbManyTasksThenWait/workers:3/real_time", 25.0, "time"),
    ("BaseBenchmarks", "BM_ForEachOverhead/workers:0/iterations:16/real_time", "BM_TbbParallelForEmpty/workers:0/iterations:16/real_time", 1.2, "time"),
    ("BaseBenchmarks", "BM_ForEachOverhead/workers:3/iterations:16/real_time", "BM_TbbParallelForEmpty/workers:3/iterations:16/real_time", 9.0, "time"),
    ("BaseBenchmarks", "BM_ForEachOverhead/workers:0/iterations:1024/real_time", "BM_TbbParallelForEmpty/workers:0/iterations:1024/real_time", 5.0, "time"),
    ("BaseBenchmarks", "BM_ForEachOverhead/workers:3/iterations:1024/real_time", "BM_TbbParallelForEmpty/workers:3/iterations:1024/real_time", 50.0, "time"),
    # The range and item loops with no worker (the caller runs every slice) against the plain loop
    # over the same items, and the item loop's 4,000,000 items on 3 workers against the plain loop on
    # the calling thread alone.
    ("BaseBenchmarks", "BM_ForEachOverRanges/workers:0/items:100000/real_time", "BM_PlainLoopOverItems/items:100000/real_time", 1.3, "time"),
    ("BaseBenchmarks", "BM_ForItems/workers:0/items:100000/real_time", "BM_PlainLoopOverItems/items:100000/real_time", 1.3, "time"),
    ("BaseBenchmarks", "BM_ForItems/workers:3/items:4000000/real_time", "BM_PlainLoopOverItems/items:4000000/real_time", 1.0, "time"),
    # Curve evaluation against the same keys in a plain array (std::upper_bound on every call, the
    # same wrapping and cubic Hermite formula) at the same times: a slow sweep (the cache's case),
    # scattered times, ping-pong wrapping without the cache and repeat wrapping over several periods.
    ("BaseBenchmarks", "BM_AnimationCurve_EvaluateSweep/4", "BM_PlainCurve_EvaluateSweep/4", 1.0, "time"),
    ("BaseBenchmarks", "BM_AnimationCurve_EvaluateSweep/64", "BM_PlainCurve_EvaluateSweep/64", 0.7, "time"),
    ("BaseBenchmarks", "BM_AnimationCurve_EvaluateScattered/4", "BM_PlainCurve_EvaluateScattered/4", 2.5, "time"),
    ("BaseBenchmarks", "BM_AnimationCurve_EvaluateScattered/64", "BM_PlainCurve_EvaluateScattered/64", 3.0, "time"),
    ("BaseBenchmarks", "BM_AnimationCurve_EvaluateWithoutCache/4", "BM_PlainCurve_EvaluatePingPong/4", 2.3, "time"),
    ("BaseBenchmarks", "BM_AnimationCurve_EvaluateWithoutCache/64", "BM_PlainCurve_EvaluatePingPong/64", 2.3, "time"),
    ("BaseBenchmarks", "BM_AnimationCurve_EvaluateRepeat", "BM_PlainCurve_EvaluateRepeat", 0.5, "time"),
    # Labelled allocation of the larger sizes, and through the TempAlloc label, against malloc/free of
    # the same sizes; a batch of 4 KiB blocks against the same batch from malloc.
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/4096", "BM_CMallocFree/4096", 6.0, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/Default/65536", "BM_CMallocFree/65536", 4.0, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/TempAlloc/16", "BM_CMallocFree/16", 3.5, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/TempAlloc/256", "BM_CMallocFree/256", 3.5, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/TempAlloc/4096", "BM_CMallocFree/4096", 2.0, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledFree/TempAlloc/65536", "BM_CMallocFree/65536", 1.6, "time"),
    ("BaseBenchmarks", "BM_MallocLabeledBatch/Default/4096", "BM_CMallocBatch/4096", 3.0, "time"),
    # The lock-free stack's push and pop on 1, 2 and 4 threads and the lock-free queue's enqueue and
    # dequeue against the same operations on the same nodes through a std::vector stack and a
    # std::deque, each behind one std::mutex.
    ("BaseBenchmarks", "BM_AtomicStackPushPop/real_time/threads:1", "BM_MutexStackPushPop/real_time/threads:1", 1.3, "time"),
    ("BaseBenchmarks", "BM_AtomicStackPushPop/real_time/threads:2", "BM_MutexStackPushPop/real_time/threads:2", 2.0, "time"),
    ("BaseBenchmarks", "BM_AtomicStackPushPop/real_time/threads:4", "BM_MutexStackPushPop/real_time/threads:4", 2.0, "time"),
    ("BaseBenchmarks", "BM_AtomicQueueEnqueueDequeue", "BM_MutexDequeEnqueueDequeue", 0.7, "time"),
    # The byte queue's throughput between its pinned writer and reader (rate, lower bounds): 16-byte
    # and 4 KiB records against one thread's memcpy of the same records into a ring of the same size,
    # and 64 KiB and 4 MiB streams against one thread copying the same blocks into the ring and out
    # again in chunks of half the ring.
    ("BaseBenchmarks", "BM_ByteQueueRecords/recordBytes:16/real_time", "BM_MemcpyRecords/recordBytes:16/real_time", 0.05, "rate"),
    ("BaseBenchmarks", "BM_ByteQueueRecords/recordBytes:4096/real_time", "BM_MemcpyRecords/recordBytes:4096/real_time", 0.04, "rate"),
    ("BaseBenchmarks", "BM_ByteQueueStreams/blockBytes:65536/real_time", "BM_MemcpyStreams/blockBytes:65536/real_time", 0.06, "rate"),
    ("BaseBenchmarks", "BM_ByteQueueStreams/blockBytes:4194304/real_time", "BM_MemcpyStreams/blockBytes:4194304/real_time", 0.08, "rate"),
    # The engine's hashes of 16, 191 and 4,096 bytes (throughput, lower bounds) against the standard
    # library's hash of the same bytes (std::hash of a string_view).
    ("BaseBenchmarks", "BM_SpookyHash128/16", "BM_StdHashBytes/16", 0.25, "rate"),
    ("BaseBenchmarks", "BM_SpookyHash128/191", "BM_StdHashBytes/191", 0.4, "rate"),
    ("BaseBenchmarks", "BM_SpookyHash128/4096", "BM_StdHashBytes/4096", 1.1, "rate"),
    ("BaseBenchmarks", "BM_MurmurHash64A/16", "BM_StdHashBytes/16", 0.8, "rate"),
    ("BaseBenchmarks", "BM_MurmurHash64A/191", "BM_StdHashBytes/191", 0.7, "rate"),
    ("BaseBenchmarks", "BM_MurmurHash64A/4096", "BM_StdHashBytes/4096", 0.7, "rate"),
    ("BaseBenchmarks", "BM_MurmurHash2A/16", "BM_StdHashBytes/16", 0.45, "rate"),
    ("BaseBenchmarks", "BM_MurmurHash2A/191", "BM_StdHashBytes/191", 0.35, "rate"),
    ("BaseBenchmarks", "BM_MurmurHash2A/4096", "BM_StdHashBytes/4096", 0.33, "rate"),
    # The published layouts' look-up (no lock) against the pending ones' (under the cache's mutex) on
    # 1 and 2 threads, as the rows for 4 and 8 threads.
    ("GfxDeviceBenchmarks", "BM_DeclarationLookupPublished/real_time/threads:1", "BM_DeclarationLookupPending/real_time/threads:1", 1.0, "time"),
    ("GfxDeviceBenchmarks", "BM_DeclarationLookupPublished/real_time/threads:2", "BM_DeclarationLookupPending/real_time/threads:2", 0.5, "time"),
    # The managed heap against the collector it is built on doing the same work: one million objects
    # of the small class against as many GC_MALLOC blocks of the same size given the same class word;
    # a full collection with the million reachable from an array behind a handle, and after they were
    # dropped, against GC_gcollect with the same blocks reachable from an array behind an
    # uncollectable root, or let go.
    ("ManagedRuntimeBenchmarks", "BM_ManagedHeap_AllocateSmallObjects", "BM_Collector_AllocateSmallBlocks", 1.6, "time"),
    ("ManagedRuntimeBenchmarks", "BM_ManagedHeap_CollectionPause/live:1", "BM_Collector_CollectionPause/live:1", 2.5, "time"),
    ("ManagedRuntimeBenchmarks", "BM_ManagedHeap_CollectionPause/live:0", "BM_Collector_CollectionPause/live:0", 2.2, "time"),
    # The receiver's PointerDown operation through its interface table, looked up at every call,
    # against the same call through the function resolved once.
    ("ManagedUIBenchmarks", "BM_EventExecution_DirectInterfaceCall", "BM_EventExecution_ResolvedReceiverCall", 3.5, "time"),
    # The skeleton mesh rebuilt with a changing count while a job holds the previous payload against
    # in place; the compressed record decoded into the mesh alone against the same mesh read
    # uncompressed (block copies); the batch transform's general kernel with default arguments against
    # its scalar reference.
    ("MeshesBenchmarks", "BM_RebuildSkeletonMesh/changingCount:1/jobHolds:1", "BM_RebuildSkeletonMesh/changingCount:0/jobHolds:0", 2.5, "time"),
    # Decoding is about 19 times the block copies: every attribute's bits are unpacked and scaled.
    ("MeshesBenchmarks", "BM_DecompressMesh", "BM_ReadUncompressedMesh", 30.0, "time"),
    ("MeshesBenchmarks", "BM_TransformBatchVerticesGeneralDefaults", "BM_TransformBatchVerticesScalarReference", 1.0, "time"),
    # 1,000 coroutines resumed by one frame's delayed-call pass against a plain loop making the same
    # MoveNext and Current calls on 1,000 of the same iterators; the Update manager's pass over 10,000
    # script components against a plain loop calling the same Update of the same 10,000 script
    # instances. The ratios are the work the engine adds per call: for each coroutine and frame, the
    # SetupCoroutine.InvokeMoveNext call through the managed invocation, get_Current and a new
    # delayed-call record (about 14); for each Update, the manager's list walk, the component's script
    # cache and the managed invocation (about 8).
    ("MonoBenchmarks", "BM_CoroutinesYieldingNull1000", "BM_IteratorsSteppedInAPlainLoop1000", 22.0, "time"),
    ("MonoBenchmarks", "BM_MonoBehaviourUpdate10000", "BM_PlainLoopOver10000ScriptInstances", 12.0, "time"),
    # Inserting the 100,000 keys into the instance-ID map sized for the engine, and grown from 32
    # buckets, against std::unordered_map reserved, and grown.
    ("ObjectsBenchmarks", "BM_InstanceIDMap_Insert/131072", "BM_UnorderedMap_Insert/1", 0.7, "time"),
    ("ObjectsBenchmarks", "BM_InstanceIDMap_Insert/32", "BM_UnorderedMap_Insert/0", 0.9, "time"),
    # One message to 10,000 components against the same components walked in a plain loop, each one's
    # handler found by its class ID in a flat table and called where there is one.
    ("ObjectsBenchmarks", "BM_SendMessageTo10000Components_HalfReceive", "BM_PlainLoopOver10000Components_HalfReceive", 1.8, "time"),
    ("ObjectsBenchmarks", "BM_SendMessageTo10000Components_NoneReceive", "BM_PlainLoopOver10000Components_NoneReceive", 0.8, "time"),
    # Scaling series with no other baseline of the same work, so each size is checked against the
    # smallest (a same-work check of the expected complexity): the world position and the
    # local-to-world matrix of a leaf at depth N against the same at depth 1. Each query walks to the
    # root, so the cost grows linearly with N. A root's position is a plain read, so a step up costs
    # about five of them (4.8 N measured at depth 64): the limit is 7 N. The matrix at depth 1 is
    # already a full matrix build (0.95 N measured at depth 64): the limit is 1.5 N.
    ("ObjectsBenchmarks", "BM_WorldPositionByDepth/2", "BM_WorldPositionByDepth/1", 14.0, "time"),
    ("ObjectsBenchmarks", "BM_WorldPositionByDepth/4", "BM_WorldPositionByDepth/1", 28.0, "time"),
    ("ObjectsBenchmarks", "BM_WorldPositionByDepth/8", "BM_WorldPositionByDepth/1", 56.0, "time"),
    ("ObjectsBenchmarks", "BM_WorldPositionByDepth/16", "BM_WorldPositionByDepth/1", 112.0, "time"),
    ("ObjectsBenchmarks", "BM_WorldPositionByDepth/32", "BM_WorldPositionByDepth/1", 224.0, "time"),
    ("ObjectsBenchmarks", "BM_WorldPositionByDepth/64", "BM_WorldPositionByDepth/1", 448.0, "time"),
    ("ObjectsBenchmarks", "BM_LocalToWorldMatrixByDepth/4", "BM_LocalToWorldMatrixByDepth/1", 6.0, "time"),
    ("ObjectsBenchmarks", "BM_LocalToWorldMatrixByDepth/16", "BM_LocalToWorldMatrixByDepth/1", 24.0, "time"),
    ("ObjectsBenchmarks", "BM_LocalToWorldMatrixByDepth/64", "BM_LocalToWorldMatrixByDepth/1", 96.0, "time"),
    # Moving a three-node subtree between two branches of a 10,000-node tree and back against the same
    # moves in a plain tree of the same shape held as pre-order chains (unlink, the ancestors' sizes,
    # link after the new parent's last descendant); keeping the world pose does the same moves and
    # recomputes the local pose; a root of three joining the tree and leaving it again moves the nodes
    # between records and makes a record for the leaving subtree. The engine's moves also mark the
    # subtree changed, send the parent-changed messages and keep the hierarchy's layout count (about
    # 3.5, and 4.5 with the world pose kept).
    ("ObjectsBenchmarks", "BM_SetParentIn10000NodeTree_KeepLocal", "BM_PlainTreeMoveIn10000NodeTree", 5.5, "time"),
    ("ObjectsBenchmarks", "BM_SetParentIn10000NodeTree_KeepWorld", "BM_PlainTreeMoveIn10000NodeTree", 7.0, "time"),
    ("ObjectsBenchmarks", "BM_SetParentAcrossTreesInto10000NodeTree", "BM_PlainTreeMoveIn10000NodeTree", 5.5, "time"),
    # A binary read of mixed fields against a memcpy of the same bytes. (about 5.6: a transfer call
    # and a size check per field).
    ("ObjectsBenchmarks", "BM_BinaryReadMixedFields", "BM_MemcpySameBytes", 8.5, "time"),
    # 10,000 frames of 10 fingers with 5 moves each through touch tracking (callbacks, the frame step,
    # mouse emulation, GUI events, the controller poll, the frame's end) against the same moves
    # applied to ten plain records with the frame's copy, the mouse position and the cleared deltas
    # done plainly. The ratio (about 32) is the tracker's and the frame step's own work: the shell
    # callback per event, the touch phases and the frame's touch array, the GUI events of the mouse
    # emulation and the controller poll.
    ("PlatformInputBenchmarks", "BM_TouchFrames10Fingers5Events", "BM_PlainTouchRecords10Fingers5Events", 50.0, "time"),
    # A player-loop frame with nothing to do against the steps such a frame still has work in called
    # directly: the time step, its fixed steps, the four behaviour managers' updates and the main
    # thread's call queue. The ratio (about 5) is the loop's own steps: its hook slots, the checks of
    # the absent services and the delayed-call passes.
    ("PlayerBenchmarks", "BM_PlayerLoopEmptyFrame", "BM_EmptyFrameStepsCalledDirectly", 7.5, "time"),
    # A frame after 10,000 renderers were disabled and enabled again (the scene's removals and
    # additions, the pending pass) against the same frame after the same removals and additions made
    # in a plain scene list (swap with the last, index mended, appended with the bounds recomputed);
    # and that plain list's frame against the frame with no toggles, so the baseline's own share stays
    # in sight. The plain list's frame is about 30 times the frame with no toggles: its 10,000
    # transform and bounds refreshes are most of both toggling sides.
    ("RenderersBenchmarks", "BM_FrameWith10000RendererToggles", "BM_FrameWith10000PlainListToggles", 3.7, "time"),
    ("RenderersBenchmarks", "BM_FrameWith10000PlainListToggles", "BM_FrameWithoutToggles", 48.0, "time"),
    # The present of a 640 x 960 display from an off-screen target of half the size against straight
    # from the display framebuffer: the same preparation and present plus one full-screen upscale copy
    # (Mesa's llvmpipe). The preparation from the display framebuffer has nothing to draw (its cost is
    # the finish), so the first ratio is large by design (about 210 to 280); the whole present reads
    # the frame back on both sides (about 3 to 4).
    ("ShellBenchmarks", "BM_PreparePresent/1", "BM_PreparePresent/0", 420.0, "time"),
    ("ShellBenchmarks", "BM_Present/1", "BM_Present/0", 6.0, "time"),
    # A 256 x 256 sprite's tight mesh (tracing, simplification and triangulation, at detail 0.25 and
    # automatic detail) against the tracing alone on the same pixels: the same tracing plus the two
    # later steps.
    ("SpriteGeometryBenchmarks", "BM_SpriteOutlineTracingSimplificationAndTriangulation/25", "BM_SpriteOutlineTracing", 2.2, "time"),
    ("SpriteGeometryBenchmarks", "BM_SpriteOutlineTracingSimplificationAndTriangulation/-1", "BM_SpriteOutlineTracing", 2.4, "time"),
    # A 1000 x 1000 texture's upload on a device without non-power-of-two support (a scaled and a
    # padded copy at 1024 x 1024) against the same two copies made with stb_image_resize's bilinear
    # filter and row copies; a 1024 x 1024 upload taken as it is against the same image sent through
    # the device upload alone. The engine's fixed-point bilinear scaling is faster than stb's general
    # filter (about 0.45 to 0.7).
    ("TexturesBenchmarks", "BM_UploadThroughScaledAndPaddedCopies", "BM_SameCopiesWithStbAndMemcpy", 1.1, "time"),
    ("TexturesBenchmarks", "BM_UploadTakenAsItIs", "BM_DeviceUploadOfTheSameImage", 7.0, "time"),
]


# Tool programs that print their own table of engine against baseline
# (not Google Benchmark): (program, arguments, repetitions argument). Their
# rows come from parse_tool_rows.
TOOLS = [
    # N moving sprites (2,000 and 10,000) through the engine against a plain
    # OpenGL ES program drawing the same pixels, taking turns in one process:
    # the frame-time ratio (limit 1.15), and the engine's own CPU per sprite
    # and frame beyond what the baseline's thread spends (limit 1.5 us, not a
    # ratio).
    ("SpriteBenchmark", ["--sprites", "2000,10000", "--no-search"], "--repetitions"),
    # The same moving sprites (5,000) drawn by a peer 2D engine on the same
    # llvmpipe (Debian's godot3 with its renderer, under Xvfb; listed as
    # missing without them), on each of its two renderers, taking turns
    # with the engine: llvmpipe's threads' processor time per sprite and
    # frame, the engine's over the peer's (limit 1.0). The peer samples
    # bilinearly, so the engine runs at the "Good" level (anisotropy 1).
    ("SpriteBenchmark", ["--sprites", "5000", "--no-search", "--quality", "3", "--peer"], "--repetitions"),
    # The player started headless to its first presented frame (and its end)
    # on an empty bundle, against a peer 2D engine's headless start of an
    # empty project (Debian's godot3-server; listed as missing without it),
    # both in processor time (limit 1.0), and on the sample bundle (limit
    # 0.25 s of processor time, not a ratio). The runs take turns.
    ("StartupBenchmark", [], "--repetitions"),
]


def run_tool(path, arguments, repetitions_argument, repetitions):
    args = [path] + arguments + [repetitions_argument, str(max(repetitions, 1))]
    try:
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, timeout=3600,
                              text=True, errors="replace")
    except subprocess.TimeoutExpired:
        return None
    return done.stdout


def parse_tool_rows(program, output):
    rows = []
    lines = (output or "").splitlines()
    peer_run = any(line.startswith("peer engine (") or line.startswith("peer missing") for line in lines)
    if program == "SpriteBenchmark" and peer_run:
        # peer, sprites, driver, peer rast ms, engine rast ms, ratio, ...
        for line in lines:
            fields = line.split()
            if line.startswith("peer missing"):
                rows.append(("SpriteBenchmark llvmpipe CPU per sprite against the peer", "missing",
                             "peer engine's sprites (no godot3 or no Xvfb)", "<= 1", "?"))
            if len(fields) == 4 and fields[0] == "peer" and fields[3] == "failed":
                rows.append(("SpriteBenchmark llvmpipe CPU per sprite, %s sprites (peer on %s)" % (fields[1], fields[2]),
                             "failed", "peer engine's sprites", "<= 1", "?"))
            if len(fields) < 8 or fields[0] != "peer" or not fields[1].isdigit():
                continue
            try:
                peer_ms, ratio = float(fields[3]), float(fields[5])
            except ValueError:
                continue
            sprites = int(fields[1])
            rows.append(("SpriteBenchmark llvmpipe CPU per sprite, %d sprites (peer on %s)" % (sprites, fields[2]),
                         "%.2f" % ratio, "peer engine's sprites (%.2f us)" % (peer_ms * 1000.0 / sprites),
                         "<= 1", "yes" if ratio <= 1.0 else "NO"))
    elif program == "SpriteBenchmark":
        # sprites, engine ms, baseline ms, ratio, engine us/spr, base us/spr,
        # own us/spr, ...
        for line in lines:
            fields = line.split()
            if len(fields) < 7 or not fields[0].isdigit():
                continue
            try:
                ratio, own = float(fields[3]), float(fields[6])
            except ValueError:
                continue
            sprites = fields[0]
            rows.append(("SpriteBenchmark frame, %s sprites" % sprites, "%.2f" % ratio, "plain OpenGL ES frame",
                         "<= 1.15", "yes" if ratio <= 1.15 else "NO"))
            rows.append(("SpriteBenchmark engine's own CPU, %s sprites" % sprites, "%.2f us" % own,
                         "per sprite and frame", "<= 1.5 us", "yes" if own <= 1.5 else "NO"))
    if program == "StartupBenchmark":
        # kind, processor s, wall s, runs; then "<kind>/peer processor <ratio>".
        seconds = {}
        ratios = {}
        for line in (output or "").splitlines():
            fields = line.split()
            try:
                if len(fields) == 4 and fields[0] in ("empty", "sample", "peer"):
                    seconds[fields[0]] = (float(fields[1]), float(fields[2]))
                elif len(fields) == 3 and fields[1] == "processor" and fields[0].endswith("/peer"):
                    ratios[fields[0][:-len("/peer")]] = float(fields[2])
            except ValueError:
                continue
        if "empty" in seconds:
            if "empty" in ratios:
                ratio = ratios["empty"]
                rows.append(("StartupBenchmark empty bundle to the first frame", "%.2f" % ratio,
                             "peer engine's empty project (%.3f s)" % seconds["peer"][0], "<= 1", "yes" if ratio <= 1.0 else "NO"))
            else:
                rows.append(("StartupBenchmark empty bundle to the first frame", "missing",
                             "peer engine's empty project (no godot3-server)", "<= 1", "?"))
        if "sample" in seconds:
            processor = seconds["sample"][0]
            rows.append(("StartupBenchmark sample bundle to the first frame", "%.3f s" % processor,
                         "processor time (wall %.3f s)" % seconds["sample"][1], "<= 0.25 s",
                         "yes" if processor <= 0.25 else "NO"))
    if not rows:
        rows.append((program, "missing", "-", "-", "?"))
    return rows


def run_program(path, repetitions, min_time):
    # The results go to a file of their own: what the engine prints on
    # standard output (device descriptions, logs) must not spoil them.
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "results.json")
        args = [path, "--benchmark_out=%s" % report, "--benchmark_out_format=json",
                "--benchmark_repetitions=%d" % repetitions, "--benchmark_min_time=%s" % min_time,
                "--benchmark_enable_random_interleaving=true"]
        if repetitions > 1:
            args.append("--benchmark_report_aggregates_only=true")
        try:
            subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, timeout=3600)
        except subprocess.TimeoutExpired:
            return {}
        try:
            with open(report, encoding="utf-8", errors="replace") as f:
                data = json.load(f)
        except (OSError, ValueError):
            return {}
    results = {}
    for b in data.get("benchmarks", []):
        aggregate = b.get("aggregate_name")
        name = b.get("run_name") or re.sub(r"_median$", "", b["name"])
        if b.get("error_occurred"):
            # A benchmark that skipped itself has no times: kept only while
            # no measured run of the same name is there, so that its row
            # names the reason instead of a ratio of zeros.
            results.setdefault(name, b)
        elif aggregate == "median" or (aggregate is None and (name not in results or results[name].get("error_occurred"))):
            results[name] = b  # the median, or the single run without repetitions
    return results


def cost(entry, uses_real_time):
    return entry["real_time"] if uses_real_time else entry["cpu_time"]


def rate(entry):
    for key in ("bytes_per_second", "items_per_second"):
        if key in entry:
            return entry[key]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--min-time", default="0.2")
    parser.add_argument("--only", nargs="*", help="benchmark programs to run (default: every *Benchmarks program)")
    parser.add_argument("--all", action="store_true", help="also list every benchmark without a pair")
    options = parser.parse_args()

    bindir = os.path.join(options.build_dir, "bin")
    if not os.path.isdir(bindir):
        sys.exit("no %s: build first (cmake -S . -B %s -G Ninja && ninja -C %s)" % (bindir, options.build_dir, options.build_dir))
    programs = sorted(p for p in os.listdir(bindir) if p.endswith("Benchmarks"))
    if options.only:
        programs = [p for p in programs if p in options.only]

    load = os.getloadavg() if hasattr(os, "getloadavg") else (float("nan"),) * 3
    print("machine: %d cores, load average %.2f %.2f %.2f" % ((os.cpu_count() or 0,) + tuple(load)), flush=True)

    results = {}
    for program in programs:
        print("running %s ..." % program, file=sys.stderr, flush=True)
        results[program] = run_program(os.path.join(bindir, program), options.repetitions, options.min_time)

    tool_rows = []
    for program, arguments, repetitions_argument in TOOLS:
        path = os.path.join(bindir, program)
        if not os.path.isfile(path) or (options.only and program not in options.only):
            continue
        print("running %s ..." % program, file=sys.stderr, flush=True)
        tool_rows += parse_tool_rows(program, run_tool(path, arguments, repetitions_argument, options.repetitions))

    rows = []
    failures = 0
    for program, what, baseline, limit, mode in PAIRS:
        if program not in results:
            continue
        a = results[program].get(what)
        b = results[program].get(baseline)
        if a is None or b is None:
            rows.append((what, "missing", baseline, "-" if limit is None else str(limit), "?"))
            continue
        skipped = [e.get("error_message") or "no reason given" for e in (a, b) if e.get("error_occurred")]
        if skipped:
            rows.append((what, "skipped", "%s (%s)" % (baseline, "; ".join(skipped)),
                         "-" if limit is None else str(limit), "?"))
            continue
        if mode == "rate":
            ra, rb = rate(a), rate(b)
            ratio = ra / rb if ra and rb else float("nan")
            holds = limit is None or ratio >= limit
            limit_text = "-" if limit is None else ">= %g" % limit
        else:
            # Manual times are reported as the real time.
            real = mode != "cpu" and any(mark in name for name in (what, baseline) for mark in ("real_time", "manual_time"))
            ratio = cost(a, real) / cost(b, real) if cost(b, real) > 0 else float("nan")
            holds = limit is None or ratio <= limit
            limit_text = "-" if limit is None else "<= %g" % limit
        if not holds:
            failures += 1
        rows.append((what, "%.2f" % ratio, baseline, limit_text, "yes" if holds else "NO"))

    for row in tool_rows:
        if row[-1] == "NO":
            failures += 1
        rows.append(row)

    if options.all:
        paired = {p[1] for p in PAIRS} | {p[2] for p in PAIRS}
        for program in programs:
            for name, entry in sorted(results[program].items()):
                if name not in paired:
                    rows.append((program + ": " + name, "%.1f %s" % (entry["cpu_time"], entry.get("time_unit", "ns")), "(no baseline)", "-", "-"))

    load = os.getloadavg() if hasattr(os, "getloadavg") else (float("nan"),) * 3
    print("machine: %d cores, load average after the runs %.2f %.2f %.2f" % ((os.cpu_count() or 0,) + tuple(load)))
    header = ("what", "ratio", "baseline", "limit", "holds")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = " | ".join(h.ljust(w) for h, w in zip(header, widths))
    print(line)
    print("-+-".join("-" * w for w in widths))
    for r in rows:
        print(" | ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
