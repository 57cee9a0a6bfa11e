// The sample script's textures and sprites: what it makes at run time and
// what it reads of the first picture's sprites, without changing what the
// first picture shows.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace qe = QuarnEngine;

namespace
{
std::string SampleColorText(const qe::Color& color)
{
    return mr::StringToUtf8(color.ToString());
}
}  // namespace

void SampleScript::ShowTexturesAndSprites()
{
    if (mr::LookupInternalCall("QuarnEngine.Texture2D::GetPixels") == nullptr)
        return;
    // A 4 x 4 texture with its mip chain: the top half orange, the bottom
    // half teal.
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, Bool::From(true));
    auto* colors = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t i = 0; i < 16; ++i)
        (*colors)[i] = i < 8 ? qe::Color(0.0f, 0.5f, 0.5f, 1.0f) : qe::Color(1.0f, 0.5f, 0.0f, 1.0f);
    texture->SetPixels(colors);
    texture->Apply();
    ManagedArrayOf<qe::Color>* level0 = texture->GetPixels();
    ManagedArrayOf<qe::Color>* level2 = texture->GetPixels(2);
    std::printf("SampleScript: a 4 x 4 texture holds %d pixels, the top-left %s; level 2 holds %d\n",
                static_cast<int>(level0->length), SampleColorText((*level0)[12]).c_str(),
                static_cast<int>(level2->length));

    // A sprite of the texture's right half.
    qe::Sprite* sprite = qe::Sprite::Create(texture, qe::Rect(2, 0, 2, 4), qe::Vector2(0.5f, 0.5f));
    if (sprite != nullptr)
    {
        const qe::Vector4 uv = qe::Sprites::DataUtility::GetOuterUV(sprite);
        std::printf("SampleScript: a run-time sprite at %g pixels per unit, outer UV (%g, %g, %g, %g)\n",
                    static_cast<double>(sprite->get_pixelsPerUnit()), static_cast<double>(uv.x),
                    static_cast<double>(uv.y), static_cast<double>(uv.z), static_cast<double>(uv.w));
    }

    // The first picture's second sprite: read, tinted and put back.
    qe::GameObject* holder = qe::GameObject::Find(mr::StringFromUtf8("SpriteB"));
    qe::SpriteRenderer* renderer = holder != nullptr ? holder->GetComponent<qe::SpriteRenderer>() : nullptr;
    qe::Sprite* shown = renderer != nullptr ? renderer->get_sprite() : nullptr;
    if (shown != nullptr)
    {
        const qe::Color colour = renderer->get_color();
        renderer->set_color(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
        const qe::Color tinted = renderer->get_color();
        renderer->set_color(colour);
        const qe::Rect rect = shown->get_rect();
        qe::Texture2D* source = shown->get_texture();
        std::printf("SampleScript: SpriteB shows a %g x %g sprite of a %d x %d texture, flipped %s, tinted %s and back\n",
                    static_cast<double>(rect.m_Width), static_cast<double>(rect.m_Height),
                    source != nullptr ? static_cast<int>(source->get_width()) : 0,
                    source != nullptr ? static_cast<int>(source->get_height()) : 0,
                    renderer->get_flipX().IsTrue() ? "True" : "False", SampleColorText(tinted).c_str());
    }

    // The texture blitted into a render texture and read back.
    qe::RenderTexture* target = quarnapi::NewRenderTexture(16, 16, 24);
    qe::Graphics::Blit(texture, target);
    qe::RenderTexture::set_active(target);
    qe::Texture2D* readBack = quarnapi::NewTexture2D(16, 16, 3, Bool::From(false));
    readBack->ReadPixels(qe::Rect(0, 0, 16, 16), 0, 0, Bool::From(false));
    qe::RenderTexture::set_active(nullptr);
    readBack->Apply();
    ManagedArrayOf<qe::Color>* pixels = readBack->GetPixels();
    std::printf("SampleScript: a blit into a %d x %d render texture reads back %d pixels\n",
                static_cast<int>(target->get_width()), static_cast<int>(target->get_height()),
                static_cast<int>(pixels->length));
    // Rows 4 and 11 sample between two texel rows of one colour each.
    std::printf("SampleScript: the blit's read-back rows 4 and 11 are %s and %s\n",
                SampleColorText((*pixels)[4 * 16 + 8]).c_str(), SampleColorText((*pixels)[11 * 16 + 8]).c_str());
    std::fflush(stdout);
}
