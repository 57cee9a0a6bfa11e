/*
 * Turns four lists of rows into four unscoped enums, so that each built-in is a small integer
 * counted from 0 without gaps and can index an array. A row's position in its list is the only
 * source of its value, so inserting, removing or moving a row renumbers the rows after it. Each
 * enum closes with a count enumerator equal to the length of its list. The assertions at the end
 * compare those counts with fixed numbers, which stops a build after a row is added or lost but
 * lets a pure reordering through.
 */
#pragma once

// The built-in shader parameters: the values the engine supplies itself
// (matrices, lights, fog, time, shadows, ambient and the like). Each list
// below gives, in index order, an identifier and the primary name of one
// built-in; the enums are generated from the lists (the identifier is the
// name with "quarn_" written "Quarn", a leading "_" dropped and "glstate_"
// words written "GLState" in camel case). Aliases and array names, the
// name lookup and the index-to-name direction are in
// BuiltinShaderParamNames.h; the value block the device keeps is
// BuiltinShaderParamValues.h.

// Per-object matrices: computed by the back ends per draw, not part of the
// value block.
#define QUARN_BUILTIN_PER_OBJECT_MATRICES(V) \
    V(GLStateMatrixMvp, "glstate_matrix_mvp") \
    V(GLStateMatrixModelview0, "glstate_matrix_modelview0") \
    V(QuarnObjectToWorld, "quarn_ObjectToWorld") \
    V(QuarnWorldToObject, "quarn_WorldToObject") \
    V(GLStateMatrixTransposeModelview0, "glstate_matrix_transpose_modelview0") \
    V(GLStateMatrixInvtransModelview0, "glstate_matrix_invtrans_modelview0")

// Matrices numbered separately from the per-object ones above, so index 0 here is
// glstate_matrix_projection while index 0 there is glstate_matrix_mvp; an index means nothing
// without its enum. The four shadow matrices must stay adjacent and ascending if code is to reach
// one by adding a cascade or slot number to the first: quarn_WorldToShadow0 is 6, so
// quarn_WorldToShadow2 is 6 + 2 = 8.
#define QUARN_BUILTIN_MATRICES(V) \
    V(GLStateMatrixProjection, "glstate_matrix_projection") \
    V(QuarnMatrixV, "quarn_MatrixV") \
    V(QuarnMatrixInvV, "quarn_MatrixInvV") \
    V(QuarnMatrixVP, "quarn_MatrixVP") \
    V(QuarnWorldToCamera, "quarn_WorldToCamera") \
    V(QuarnCameraToWorld, "quarn_CameraToWorld") \
    V(QuarnWorldToShadow0, "quarn_WorldToShadow0") \
    V(QuarnWorldToShadow1, "quarn_WorldToShadow1") \
    V(QuarnWorldToShadow2, "quarn_WorldToShadow2") \
    V(QuarnWorldToShadow3, "quarn_WorldToShadow3") \
    V(QuarnLightmapMatrix, "quarn_LightmapMatrix") \
    V(QuarnProjector, "quarn_Projector") \
    V(QuarnProjectorDistance, "quarn_ProjectorDistance") \
    V(QuarnProjectorClip, "quarn_ProjectorClip") \
    V(QuarnGUIClipTextureMatrix, "quarn_GUIClipTextureMatrix") \
    V(QuarnWorldToLight, "quarn_WorldToLight") \
    V(QuarnCameraProjection, "quarn_CameraProjection") \
    V(QuarnCameraInvProjection, "quarn_CameraInvProjection") \
    V(QuarnProbeVolumeWorldToObject, "quarn_ProbeVolumeWorldToObject")

// The per-light values come first as four runs of eight: colors at 0 to 7, positions at 8 to 15,
// spot directions at 16 to 23 and attenuations at 24 to 31. Light n of a run is therefore the
// first index plus n; quarn_LightPosition3 is 8 + 3 = 11. Names that differ only in prefix are
// separate rows: quarn_LightColor0 is 0 and _LightColor0 is 35. Later numbered groups, such as the
// six clip planes at 88 to 93, are also contiguous, and a row put inside a group would break that
// arithmetic.
#define QUARN_BUILTIN_VECTORS(V) \
    V(QuarnLightColor0, "quarn_LightColor0") \
    V(QuarnLightColor1, "quarn_LightColor1") \
    V(QuarnLightColor2, "quarn_LightColor2") \
    V(QuarnLightColor3, "quarn_LightColor3") \
    V(QuarnLightColor4, "quarn_LightColor4") \
    V(QuarnLightColor5, "quarn_LightColor5") \
    V(QuarnLightColor6, "quarn_LightColor6") \
    V(QuarnLightColor7, "quarn_LightColor7") \
    V(QuarnLightPosition0, "quarn_LightPosition0") \
    V(QuarnLightPosition1, "quarn_LightPosition1") \
    V(QuarnLightPosition2, "quarn_LightPosition2") \
    V(QuarnLightPosition3, "quarn_LightPosition3") \
    V(QuarnLightPosition4, "quarn_LightPosition4") \
    V(QuarnLightPosition5, "quarn_LightPosition5") \
    V(QuarnLightPosition6, "quarn_LightPosition6") \
    V(QuarnLightPosition7, "quarn_LightPosition7") \
    V(QuarnSpotDirection0, "quarn_SpotDirection0") \
    V(QuarnSpotDirection1, "quarn_SpotDirection1") \
    V(QuarnSpotDirection2, "quarn_SpotDirection2") \
    V(QuarnSpotDirection3, "quarn_SpotDirection3") \
    V(QuarnSpotDirection4, "quarn_SpotDirection4") \
    V(QuarnSpotDirection5, "quarn_SpotDirection5") \
    V(QuarnSpotDirection6, "quarn_SpotDirection6") \
    V(QuarnSpotDirection7, "quarn_SpotDirection7") \
    V(QuarnLightAtten0, "quarn_LightAtten0") \
    V(QuarnLightAtten1, "quarn_LightAtten1") \
    V(QuarnLightAtten2, "quarn_LightAtten2") \
    V(QuarnLightAtten3, "quarn_LightAtten3") \
    V(QuarnLightAtten4, "quarn_LightAtten4") \
    V(QuarnLightAtten5, "quarn_LightAtten5") \
    V(QuarnLightAtten6, "quarn_LightAtten6") \
    V(QuarnLightAtten7, "quarn_LightAtten7") \
    V(QuarnVertexLightParams, "quarn_VertexLightParams") \
    V(GLStateLightmodelAmbient, "glstate_lightmodel_ambient") \
    V(WorldSpaceLightPos0, "_WorldSpaceLightPos0") \
    V(LightColor0, "_LightColor0") \
    V(WorldSpaceCameraPos, "_WorldSpaceCameraPos") \
    V(QuarnWorldTransformParams, "quarn_WorldTransformParams") \
    V(ProjectionParams, "_ProjectionParams") \
    V(ScreenParams, "_ScreenParams") \
    V(ZBufferParams, "_ZBufferParams") \
    V(QuarnOrthoParams, "quarn_OrthoParams") \
    V(LightPositionRange, "_LightPositionRange") \
    V(QuarnAmbient, "quarn_Ambient") \
    V(QuarnLightmapFade, "quarn_LightmapFade") \
    V(ShadowOffsets0, "_ShadowOffsets0") \
    V(ShadowOffsets1, "_ShadowOffsets1") \
    V(ShadowOffsets2, "_ShadowOffsets2") \
    V(ShadowOffsets3, "_ShadowOffsets3") \
    V(LightShadowData, "_LightShadowData") \
    V(QuarnLightShadowBias, "quarn_LightShadowBias") \
    V(LightSplitsNear, "_LightSplitsNear") \
    V(LightSplitsFar, "_LightSplitsFar") \
    V(QuarnShadowSplitSpheres0, "quarn_ShadowSplitSpheres0") \
    V(QuarnShadowSplitSpheres1, "quarn_ShadowSplitSpheres1") \
    V(QuarnShadowSplitSpheres2, "quarn_ShadowSplitSpheres2") \
    V(QuarnShadowSplitSpheres3, "quarn_ShadowSplitSpheres3") \
    V(QuarnShadowSplitSqRadii, "quarn_ShadowSplitSqRadii") \
    V(QuarnShadowCascadeScales, "quarn_ShadowCascadeScales") \
    V(QuarnShadowFadeCenterAndType, "quarn_ShadowFadeCenterAndType") \
    V(QuarnLODFade, "quarn_LODFade") \
    V(QuarnLightmapST, "quarn_LightmapST") \
    V(QuarnDynamicLightmapST, "quarn_DynamicLightmapST") \
    V(QuarnSHAr, "quarn_SHAr") \
    V(QuarnSHAg, "quarn_SHAg") \
    V(QuarnSHAb, "quarn_SHAb") \
    V(QuarnSHBr, "quarn_SHBr") \
    V(QuarnSHBg, "quarn_SHBg") \
    V(QuarnSHBb, "quarn_SHBb") \
    V(QuarnSHC, "quarn_SHC") \
    V(Time, "_Time") \
    V(SinTime, "_SinTime") \
    V(CosTime, "_CosTime") \
    V(PiTime, "_PiTime") \
    V(QuarnDeltaTime, "quarn_DeltaTime") \
    V(Quarn4LightPosX0, "quarn_4LightPosX0") \
    V(Quarn4LightPosY0, "quarn_4LightPosY0") \
    V(Quarn4LightPosZ0, "quarn_4LightPosZ0") \
    V(Quarn4LightAtten0, "quarn_4LightAtten0") \
    V(QuarnFogStart, "quarn_FogStart") \
    V(QuarnFogEnd, "quarn_FogEnd") \
    V(QuarnFogDensity, "quarn_FogDensity") \
    V(QuarnFogColor, "quarn_FogColor") \
    V(QuarnFogParams, "quarn_FogParams") \
    V(QuarnColorSpaceGrey, "quarn_ColorSpaceGrey") \
    V(QuarnColorSpaceDouble, "quarn_ColorSpaceDouble") \
    V(QuarnColorSpaceLuminance, "quarn_ColorSpaceLuminance") \
    V(QuarnNPOTScale, "quarn_NPOTScale") \
    V(QuarnCameraWorldClipPlanes0, "quarn_CameraWorldClipPlanes0") \
    V(QuarnCameraWorldClipPlanes1, "quarn_CameraWorldClipPlanes1") \
    V(QuarnCameraWorldClipPlanes2, "quarn_CameraWorldClipPlanes2") \
    V(QuarnCameraWorldClipPlanes3, "quarn_CameraWorldClipPlanes3") \
    V(QuarnCameraWorldClipPlanes4, "quarn_CameraWorldClipPlanes4") \
    V(QuarnCameraWorldClipPlanes5, "quarn_CameraWorldClipPlanes5") \
    V(QuarnAmbientSky, "quarn_AmbientSky") \
    V(QuarnAmbientEquator, "quarn_AmbientEquator") \
    V(QuarnAmbientGround, "quarn_AmbientGround") \
    V(QuarnColorSpaceDielectricSpec, "quarn_ColorSpaceDielectricSpec") \
    V(PlanarReflection0, "_PlanarReflection0") \
    V(PlanarReflection1, "_PlanarReflection1") \
    V(PlanarReflection2, "_PlanarReflection2") \
    V(PlanarReflectionTangent0, "_PlanarReflectionTangent0") \
    V(PlanarReflectionTangent1, "_PlanarReflectionTangent1") \
    V(PlanarReflectionTangent2, "_PlanarReflectionTangent2") \
    V(PlanarReflectionBiTangent0, "_PlanarReflectionBiTangent0") \
    V(PlanarReflectionBiTangent1, "_PlanarReflectionBiTangent1") \
    V(PlanarReflectionBiTangent2, "_PlanarReflectionBiTangent2") \
    V(QuarnIndirectSpecColor, "quarn_IndirectSpecColor") \
    V(QuarnSpecCube0_HDR, "quarn_SpecCube0_HDR") \
    V(QuarnSpecCube0_BoxMax, "quarn_SpecCube0_BoxMax") \
    V(QuarnSpecCube0_BoxMin, "quarn_SpecCube0_BoxMin") \
    V(QuarnSpecCube0_ProbePosition, "quarn_SpecCube0_ProbePosition") \
    V(QuarnSpecCube1_HDR, "quarn_SpecCube1_HDR") \
    V(QuarnSpecCube1_BoxMax, "quarn_SpecCube1_BoxMax") \
    V(QuarnSpecCube1_BoxMin, "quarn_SpecCube1_BoxMin") \
    V(QuarnSpecCube1_ProbePosition, "quarn_SpecCube1_ProbePosition") \
    V(QuarnBillboardNormal, "quarn_BillboardNormal") \
    V(QuarnBillboardTangent, "quarn_BillboardTangent") \
    V(QuarnBillboardCameraParams, "quarn_BillboardCameraParams") \
    V(QuarnProbeVolumeMin, "quarn_ProbeVolumeMin") \
    V(QuarnProbeVolumeSizeInv, "quarn_ProbeVolumeSizeInv") \
    V(QuarnProbeVolumeParams, "quarn_ProbeVolumeParams") \
    V(QuarnStereoEyeIndex, "quarn_StereoEyeIndex")


// Spelling variants are rows of their own here, not aliases: "gray" is 3 and "grey" is 4, and
// likewise the two ramp names are 5 and 6. In the same way "lightmap" (9) and "quarn_Lightmap"
// (10) have different indices, so code that treats two such names as one texture has to handle
// both values.
#define QUARN_BUILTIN_TEXTURES(V) \
    V(White, "white") \
    V(Black, "black") \
    V(Red, "red") \
    V(Gray, "gray") \
    V(Grey, "grey") \
    V(GrayscaleRamp, "grayscaleRamp") \
    V(GreyscaleRamp, "greyscaleRamp") \
    V(Bump, "bump") \
    V(BlackCube, "blackCube") \
    V(Lightmap, "lightmap") \
    V(QuarnLightmap, "quarn_Lightmap") \
    V(QuarnLightmapInd, "quarn_LightmapInd") \
    V(QuarnDynamicLightmap, "quarn_DynamicLightmap") \
    V(QuarnDynamicDirectionality, "quarn_DynamicDirectionality") \
    V(QuarnDynamicNormal, "quarn_DynamicNormal") \
    V(DitherMaskLOD, "_DitherMaskLOD") \
    V(DitherMaskLOD2D, "_DitherMaskLOD2D") \
    V(QuarnRandomRotation16, "quarn_RandomRotation16") \
    V(QuarnNHxRoughness, "quarn_NHxRoughness") \
    V(QuarnSpecCube0, "quarn_SpecCube0") \
    V(QuarnSpecCube1, "quarn_SpecCube1") \
    V(PlanarReflectionTex0, "_PlanarReflectionTex0") \
    V(PlanarReflectionTex1, "_PlanarReflectionTex1") \
    V(PlanarReflectionTex2, "_PlanarReflectionTex2") \
    V(QuarnProbeVolumeSH, "quarn_ProbeVolumeSH")

// The enums are unscoped, so their enumerators share one namespace. The differing prefixes
// (PerObjMat, Mat, Vec, Tex) let one identifier appear in two lists without a clash. An identifier
// must still be unique within its list, and "Count" cannot be used as one, since it would collide
// with the closing enumerator.
enum BuiltinPerObjectMatrixParam
{
// The row macro pastes the identifier onto the prefix and ignores the string, so the row for
// "glstate_matrix_mvp" yields kShaderPerObjMatGLStateMatrixMvp. The trailing comma belongs to the
// macro because the rows have no separator of their own.
#define QUARN_BUILTIN_ENUM(id, name) kShaderPerObjMat##id,
    // Passing the macro's name as V applies it to every row in order; the first enumerator gets 0
    // and each later one the value before it plus 1.
    QUARN_BUILTIN_PER_OBJECT_MATRICES(QUARN_BUILTIN_ENUM)
#undef QUARN_BUILTIN_ENUM
    kShaderPerObjMatCount
};

// Used for the matrices outside the per-object list. Since both enums convert to int, a per-object
// value passed where a plain int index is expected compiles and selects an unrelated matrix.
enum BuiltinMatrixParam
{
// The helper macro is defined again with another prefix, which the preprocessor accepts only
// because the previous definition was undefined first; keep each define and undef paired.
#define QUARN_BUILTIN_ENUM(id, name) kShaderMat##id,
    // The last row gets 18, so the count enumerator that follows is 19, one past the last valid
    // index.
    QUARN_BUILTIN_MATRICES(QUARN_BUILTIN_ENUM)
#undef QUARN_BUILTIN_ENUM
    kShaderMatCount
};

enum BuiltinVectorParam
{
// The row for "_Time" gives kShaderVecTime: the identifier, not the string, forms the enumerator,
// so the leading underscore does not reach it.
#define QUARN_BUILTIN_ENUM(id, name) kShaderVec##id,
    // The rows run from 0 to 122, quarn_StereoEyeIndex being the last, which makes the count 123.
    QUARN_BUILTIN_VECTORS(QUARN_BUILTIN_ENUM)
#undef QUARN_BUILTIN_ENUM
    kShaderVecCount
};

enum BuiltinTextureParam
{
// The prefix keeps short identifiers such as White or Red from becoming bare global names.
#define QUARN_BUILTIN_ENUM(id, name) kShaderTex##id,
    // Rows 0 to 24 come from the list, with quarn_ProbeVolumeSH at 24.
    QUARN_BUILTIN_TEXTURES(QUARN_BUILTIN_ENUM)
#undef QUARN_BUILTIN_ENUM
    kShaderTexCount
};

// The assertions make a change of list length deliberate. When a row is added or removed, update
// the number and its message together, after checking whatever depends on the indices.
static_assert(kShaderPerObjMatCount == 6, "six per-object matrices");
// Only the length is compared: swapping two matrix rows leaves 19 and compiles, although both
// indices have changed.
static_assert(kShaderMatCount == 19, "19 built-in matrices");
// Its four runs of eight lights supply 32 of the 123 entries, so supporting one more light would
// take four more rows and shift everything after the first insertion.
static_assert(kShaderVecCount == 123, "123 built-in vectors");
// Both spellings of the gray names are included in the 25.
static_assert(kShaderTexCount == 25, "25 built-in textures");
