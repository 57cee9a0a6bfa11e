// Test support for sprites: the renderer fixture with textures, sprites and
// sprite renderers registered, a recording device installed as the global
// one, and builders of RGBA32 textures, sprites and sprite renderers on game
// objects. Included by tests and benchmarks only.
#pragma once

#include <functional>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace spritetest
{
// A dynamic VBO over the device's buffers that keeps what every draw drew
// (stride, counts and the written bytes) and can refuse chunks.
class SpriteTestVBO : public GenericDynamicVBO
{
public:
    // Holds copies rather than pointers, so a kept draw does not depend on the chunk's memory
    // staying as it was when DrawChunk ran.
    struct Draw
    {
        uint32_t stride = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        // The availableChannels mask as the caller passed it to DrawChunk, not one worked out from
        // the stride.
        uint32_t channels = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };

    explicit SpriteTestVBO(GfxDevice& device) : GenericDynamicVBO(device, 1, 0, 0) {}

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int32_t primitiveType,
                  DynamicVBOChunkHandle& handle) override
    {
        // Counted before the refusal, so chunkRequests also includes requests that were turned
        // down.
        ++chunkRequests;
        // A refusal returns before the base class is reached, so no chunk is reserved and handle
        // is left as the caller passed it.
        if (refuseChunks)
            return false;
        return GenericDynamicVBO::GetChunk(vertexStride, vertexCount, indexCount, primitiveType, handle);
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                   int rangeCount) override
    {
        // The copy is taken before the base class draws, while the handle's pointers still
        // describe the chunk as it was filled.
        if (keepDraws)
        {
            Draw draw;
            // Without chunk info the stride and counts stay 0, so the two assigns below copy
            // nothing and the draw is still recorded, but empty.
            if (const DynamicVBOChunkInfo* info = GetChunkInfo(handle))
            {
                draw.stride = info->vertexStride;
                draw.vertexCount = info->vertexCount;
                draw.indexCount = info->indexCount;
            }
            draw.channels = availableChannels;
            const uint8_t* v = static_cast<const uint8_t*>(handle.vertexData);
            const uint16_t* i = static_cast<const uint16_t*>(handle.indexData);
            // The size is in bytes: a stride of 24 with 4 vertices copies 96 bytes. The index copy
            // below counts 16-bit elements instead.
            if (v != nullptr)
                draw.vertices.assign(v, v + static_cast<size_t>(draw.stride) * draw.vertexCount);
            if (i != nullptr)
                draw.indices.assign(i, i + draw.indexCount);
            draws.push_back(std::move(draw));
        }
        GenericDynamicVBO::DrawChunk(handle, bindings, availableChannels, declaration, ranges, rangeCount);
    }

    // Grows by one entry per DrawChunk while keepDraws is set; nothing in this class empties it,
    // so a test that wants only later draws clears it itself.
    std::vector<Draw> draws;
    int chunkRequests = 0;
    bool refuseChunks = false;
    // Turning this off skips the copying above but still passes draws on to the base class.
    bool keepDraws = true;
};

// SetUp makes the device build a SpriteTestVBO, VBO() hands it to the test, and the Make functions
// build a texture, a sprite on it and a renderer showing that sprite, in that order.
class SpriteTest : public renderertest::RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        GetGraphicsCapabilities().vertexChannelMask = static_cast<int32_t>(kDefaultSuppliedChannelMask);
        device.SetRecording(false);
        // Installed before a test can ask for the dynamic VBO, because VBO() relies on this
        // factory having made it. The lambda keeps this, so it must not be called after the
        // fixture is gone.
        device.scripts.MakeDynamicVBO = [this]() -> DynamicVBO* {
            return QUARN_NEW(SpriteTestVBO, kMemGfxDevice)(device);
        };
    }

    // Creates the VBO on first use. The unchecked cast holds only while MakeDynamicVBO is the
    // factory set in SetUp; a test that replaces the factory must not call this.
    SpriteTestVBO& VBO() { return *static_cast<SpriteTestVBO*>(device.GetOrCreateDynamicVBO()); }

    void TearDown() override
    {
        // The base fixture is torn down first, and the sprite renderer's class state and the
        // vertex format manager go after it.
        RendererTest::TearDown();
        SpriteRenderer::CleanupClass();
        DestroyMeshVertexFormatManager();
    }

    void RegisterExtraClasses() override
    {
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
    }

    void InitializeExtraClasses() override { SpriteRenderer::InitializeClass(); }

    // A readable RGBA32 texture whose pixel (x, y) (rows from the bottom) is
    // colour(x, y); transparent black without a colour function.
    Texture2D* MakeTexture(int width, int height, const std::function<ColorRGBAf(int, int)>& colour = nullptr)
    {
        Texture2D* texture = Make<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr));
        // The width is widened to size_t before the multiplication, so the product is not formed
        // in int.
        std::vector<ColorRGBAf> pixels(static_cast<size_t>(width) * height, ColorRGBAf(0, 0, 0, 0));
        if (colour)
        {
            // Pixels are stored row by row: in a texture 4 wide, pixel (1, 2) is element 2 * 4 + 1
            // = 9.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[static_cast<size_t>(y) * width + x] = colour(x, y);
        }
        texture->SetPixels(0, 0, width, height, static_cast<int>(pixels.size()), pixels.data(), 0, 0);
        texture->Apply(false, false);
        return texture;
    }

    // A full-rectangle sprite, woken (texture coordinates made).
    Sprite* MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot = Vector2f(0.5f, 0.5f),
                       float pixelsPerUnit = 100.0f, Quarn::SpriteMeshType meshType = Quarn::kSpriteMeshTypeFullRect)
    {
        Sprite* sprite = Make<Sprite>();
        // Initialize has to come before AwakeFromLoad, which works on the texture, rectangle and
        // pivot given here.
        sprite->Initialize(texture, rect, pivot, pixelsPerUnit, 0, meshType, Vector4f(0, 0, 0, 0), false, -1.0f,
                           nullptr);
        sprite->AwakeFromLoad(kAwakeFromLoadDefault);
        return sprite;
    }

    // A game object with a Transform and a SpriteRenderer showing the sprite.
    SpriteRenderer* MakeSpriteRenderer(const char* name, Sprite* sprite)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(*go, CLASS_SpriteRenderer));
        // The renderer comes from AddComponent and not from Make, so it is handed to the fixture
        // in a separate step.
        Adopt(renderer);
        // The sprite is passed by instance ID; a null sprite becomes kInstanceIDNone, which gives
        // a renderer without a sprite.
        renderer->SetSprite(sprite != nullptr ? sprite->GetInstanceID() : kInstanceIDNone);
        return renderer;
    }

    // Must stay declared before scope: members are destroyed in reverse order, so scope ends while
    // the device it refers to still exists.
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope{device};
};
}  // namespace spritetest
