// SpriteBenchmark: what a frame of N moving sprites costs the engine, beside a
// plain OpenGL ES program that draws the same pixels, in one process and one
// run.
//
// Engine side, measured as a new user would make it: N alpha-blended 32 x 32
// sprites of one texture (bilinear, no mip levels) with the sample's sprite
// shader and material, one orthographic camera on a 640 x 480 headless
// display (Mesa's llvmpipe), each sprite moved every frame through
// Transform::SetLocalPositionNotify, then one player-loop frame, presented
// and read back as the player does.
//
// Baseline: one GL program of its own (texture times vertex colour), the same
// texture pixels and sampling (filter, wrap, and the anisotropy the engine's
// quality level gives the texture), the same blend state and the same 24-byte
// vertex layout (position, colour bytes, uv), the same sprite positions frame
// by frame, one draw call per batch the engine makes (at most 32,767 vertices
// each), its vertex buffer filled anew every frame, on pbuffers of the same
// format, read back the same way as the engine's display reads its frames
// (with as many frames in flight). The last frames of both sides are
// compared pixel by pixel.
//
// For each sprite count the two sides run in turns (warm-up frames, then the
// measured frames), several times; the figures are medians. A block's frame
// time is its wall time until its last frame is read back, over its frames.
// CPU time comes from the threads' own clocks: the engine's main thread and
// job workers (not llvmpipe's rasteriser threads nor the read-back threads,
// which do the same work on both sides), the baseline's thread; the engine's
// own CPU per sprite is the engine's minus the baseline's (the GL driver's
// work on the calling thread is the same on both sides). Then a search finds
// the largest count each side draws at 30 frames per second.
//
//   SpriteBenchmark [--sprites 2000,10000] [--frames 30] [--warmup 10]
//                   [--repetitions 5] [--no-search] [--engine-only N]
//                   [--frames-in-flight K] [--quality L]
//                   [--baseline-depth-test] [--write-frames PREFIX]
//                   [--peer] [--peer-program PATH] [--peer-drivers GLES2,GLES3]
//
// --frames-in-flight: what the display keeps in flight (default: what the
// headless player keeps). --quality: the quality level (default: the test
// support's, the last one). --engine-only N runs only the engine side at N
// sprites for the given frames (for a profiler). --baseline-depth-test gives
// the baseline a depth test as the engine's sprite shader has one (to see
// what it costs). --write-frames writes both sides' last frames of each count
// as PNG files (PREFIX<count>-engine.png, PREFIX<count>-baseline.png,
// PREFIX<count>-peer-<driver>.png).
//
// --peer adds a peer 2D engine drawing the same sprites (Debian's godot3,
// with its renderer, under Xvfb on the same llvmpipe; see PeerSprites.h),
// taking its turn after the baseline's in each repetition, on each of its
// renderers named by --peer-drivers. It prints llvmpipe's threads' CPU per
// frame and per sprite on both sides and their ratio, and each process's
// whole CPU per frame. The peer samples its texture bilinearly: compare at a
// quality level that leaves the texture's anisotropy at 1 (--quality 3).
// Without godot3 or Xvfb on the PATH the peer is listed as missing.
// Timings depend on the machine and its load; the ratios are what to compare.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Kits/GLES/GLESContext.h"
#include "Kits/GLES/GLESFrameReader.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleData/SampleShaders.h"
#include "Tools/SampleData/Testing/PlayerHarnessTestSupport.h"
#include "Tools/SpriteBenchmark/PeerSprites.h"

namespace
{
const int kWidth = 640;
const int kHeight = 480;
const int kSpriteSize = 32;
const uint32_t kSeed = 20240611u;
// One draw carries at most this many vertices (the engine's batch limit).
const int kMaxBatchVertices = 32767;
const int kMaxBatchSprites = kMaxBatchVertices / 4;
const double kFrameBudgetMs = 1000.0 / 30.0;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// --- CPU time of the process's threads, by kind ---

struct ThreadTimes
{
    double main = 0.0;        // ms
    double jobs = 0.0;        // the job system's workers
    double rasteriser = 0.0;  // llvmpipe's threads
    double other = 0.0;
};

double ThreadCpuMs(long tid)
{
    // The kernel's per-thread CPU clock of a thread of this process (what
    // pthread_getcpuclockid gives for a pthread).
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned long>(tid) << 3) | 6u);
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

ThreadTimes ReadThreadTimes()
{
    ThreadTimes times;
    const long self = static_cast<long>(getpid());
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return times;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        char name[64] = {};
        const std::string commPath = std::string("/proc/self/task/") + entry->d_name + "/comm";
        if (FILE* comm = std::fopen(commPath.c_str(), "r"))
        {
            if (std::fgets(name, sizeof(name), comm) == nullptr)
                name[0] = '\0';
            std::fclose(comm);
        }
        const double ms = ThreadCpuMs(tid);
        if (tid == self)
            times.main += ms;
        else if (std::strncmp(name, "Worker Thread", 13) == 0)
            times.jobs += ms;
        else if (std::strncmp(name, "llvmpipe", 8) == 0)
            times.rasteriser += ms;
        else
            times.other += ms;
    }
    closedir(tasks);
    return times;
}

ThreadTimes operator-(const ThreadTimes& a, const ThreadTimes& b)
{
    ThreadTimes d;
    d.main = a.main - b.main;
    d.jobs = a.jobs - b.jobs;
    d.rasteriser = a.rasteriser - b.rasteriser;
    d.other = a.other - b.other;
    return d;
}

// --- The sprites' motion, the same on both sides ---

class Motion
{
public:
    void Reset(int count)
    {
        m_Positions.resize(static_cast<size_t>(count) * 2);
        m_Velocities.resize(static_cast<size_t>(count) * 2);
        uint32_t state = kSeed;
        auto next = [&state]() {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0x1000000);
        };
        for (int i = 0; i < count; ++i)
        {
            m_Positions[i * 2] = 16.0f + next() * (kWidth - 32);
            m_Positions[i * 2 + 1] = 16.0f + next() * (kHeight - 32);
            const float speed = 0.5f + next() * 2.0f;  // pixels per frame
            const float angle = next() * 6.2831853f;
            m_Velocities[i * 2] = speed * std::cos(angle);
            m_Velocities[i * 2 + 1] = speed * std::sin(angle);
        }
    }

    // One frame's move: each sprite bounces inside the screen.
    void Step()
    {
        const size_t count = m_Positions.size() / 2;
        for (size_t i = 0; i < count; ++i)
        {
            for (int axis = 0; axis < 2; ++axis)
            {
                float& p = m_Positions[i * 2 + axis];
                float& v = m_Velocities[i * 2 + axis];
                const float limit = axis == 0 ? kWidth - 16.0f : kHeight - 16.0f;
                p += v;
                if (p < 16.0f || p > limit)
                {
                    v = -v;
                    p += 2.0f * v;
                }
            }
        }
    }

    float X(size_t i) const { return m_Positions[i * 2]; }
    float Y(size_t i) const { return m_Positions[i * 2 + 1]; }

private:
    std::vector<float> m_Positions;
    std::vector<float> m_Velocities;
};

// The sprite's pixels: a soft-edged disc with a colour gradient, transparent
// corners (RGBA, rows from the bottom).
std::vector<uint8_t> SpritePixels()
{
    std::vector<uint8_t> pixels(kSpriteSize * kSpriteSize * 4);
    for (int y = 0; y < kSpriteSize; ++y)
    {
        for (int x = 0; x < kSpriteSize; ++x)
        {
            const float dx = x + 0.5f - kSpriteSize / 2.0f, dy = y + 0.5f - kSpriteSize / 2.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float alpha = std::clamp((16.0f - r) / 3.0f, 0.0f, 1.0f);
            uint8_t* p = &pixels[(y * kSpriteSize + x) * 4];
            p[0] = static_cast<uint8_t>(255 * x / (kSpriteSize - 1));
            p[1] = static_cast<uint8_t>(255 * y / (kSpriteSize - 1));
            p[2] = 200;
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    return pixels;
}

// --- Engine side ---

class EngineSprites
{
public:
    bool Create()
    {
        m_Shader = LoadShaderAsset(MakeSampleSpriteShaderAsset());
        if (m_Shader == nullptr)
            return false;
        m_Material = Material::NewFromShader(m_Shader, 0);
        m_Texture = static_cast<Texture2D*>(MakeObject(CLASS_Texture2D));
        if (m_Material == nullptr || m_Texture == nullptr ||
            !m_Texture->InitTexture(kSpriteSize, kSpriteSize, kTexFormatRGBA32, 0, 1, 1, nullptr))
            return false;
        const std::vector<uint8_t> bytes = SpritePixels();
        std::vector<ColorRGBAf> colors(kSpriteSize * kSpriteSize);
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = ColorRGBAf(bytes[i * 4] / 255.0f, bytes[i * 4 + 1] / 255.0f, bytes[i * 4 + 2] / 255.0f,
                                   bytes[i * 4 + 3] / 255.0f);
        m_Texture->SetPixels(0, 0, kSpriteSize, kSpriteSize, kSpriteSize * kSpriteSize, colors.data(), 0, 0);
        m_Texture->Apply(false, false);
        std::string error;
        m_Sprite = Quarn::CreateSpriteFromScript(m_Texture, Rectf(0, 0, kSpriteSize, kSpriteSize),
                                                 Vector2f(0.5f, 0.5f), 1.0f, 0, Quarn::kSpriteMeshTypeFullRect,
                                                 Vector4f(0, 0, 0, 0), &error);
        if (m_Sprite == nullptr)
            return false;

        m_RenderSettings = static_cast<RenderSettings*>(MakeObject(CLASS_RenderSettings));
        m_LightmapSettings = static_cast<LightmapSettings*>(MakeObject(CLASS_LightmapSettings));
        if (m_RenderSettings == nullptr || m_LightmapSettings == nullptr)
            return false;
        m_RenderSettings->SetFog(false);
        m_RenderSettings->SetSkyboxMaterialID(kInstanceIDNone);
        GetManagerContext().SetManager(ManagerContext::kRenderSettings, m_RenderSettings);
        GetManagerContext().SetManager(ManagerContext::kLightmapSettings, m_LightmapSettings);
        m_RenderSettings->AwakeFromLoad(kAwakeFromLoadDefault);
        m_LightmapSettings->AwakeFromLoad(kAwakeFromLoadDefault);

        m_CameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        if (m_CameraObject == nullptr)
            return false;
        m_CameraObject->QueryComponent<Transform>()->SetLocalPositionNotify(
            Vector3f(kWidth / 2.0f, kHeight / 2.0f, -10.0f));
        Camera* camera = m_CameraObject->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kHeight / 2.0f);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f));
        return true;
    }

    void Destroy()
    {
        Resize(0);
        if (m_CameraObject != nullptr)
            DestroyGameObjectHierarchy(*m_CameraObject);
        m_CameraObject = nullptr;
        for (int index : {ManagerContext::kRenderSettings, ManagerContext::kLightmapSettings})
            GetManagerContext().SetManager(index, nullptr);
        for (Object** object : {reinterpret_cast<Object**>(&m_RenderSettings),
                                reinterpret_cast<Object**>(&m_LightmapSettings), reinterpret_cast<Object**>(&m_Sprite),
                                reinterpret_cast<Object**>(&m_Texture), reinterpret_cast<Object**>(&m_Material),
                                reinterpret_cast<Object**>(&m_Shader)})
        {
            if (*object != nullptr)
                DeleteObject(*object);
            *object = nullptr;
        }
    }

    // Makes or destroys sprites until there are `count`; all start again
    // from the seed's positions.
    void Resize(int count)
    {
        while (static_cast<int>(m_Objects.size()) > count)
        {
            DestroyGameObjectHierarchy(*m_Objects.back());
            m_Objects.pop_back();
            m_Transforms.pop_back();
        }
        while (static_cast<int>(m_Objects.size()) < count)
        {
            GameObject* object = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
            SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
            renderer->SetSharedMaterial(m_Material->GetInstanceID());
            renderer->SetSprite(m_Sprite->GetInstanceID());
            m_Objects.push_back(object);
            m_Transforms.push_back(object->QueryComponent<Transform>());
        }
        m_Motion.Reset(count);
        Move();
    }

    // One frame: every sprite moved, then the player loop.
    void Frame()
    {
        m_Motion.Step();
        Move();
        sampletest::PlayerHarness::RenderFrame();
    }

    int Count() const { return static_cast<int>(m_Objects.size()); }
    // Each sprite's place in the order the engine draws them: sprites of
    // one layer, order and depth are drawn in the renderer scene's order.
    std::vector<int> DrawOrder() const
    {
        std::vector<std::pair<int, int>> handles;
        for (size_t i = 0; i < m_Objects.size(); ++i)
            handles.emplace_back(m_Objects[i]->QueryComponent<SpriteRenderer>()->GetSceneHandle(), int(i));
        std::sort(handles.begin(), handles.end());
        std::vector<int> order(handles.size());
        for (size_t place = 0; place < handles.size(); ++place)
            order[place] = handles[place].second;
        return order;
    }

    // The camera's world-to-clip matrix (column-major).
    const float* WorldToClip() const
    {
        return m_CameraObject->QueryComponent<Camera>()->GetWorldToClipMatrix().GetPtr();
    }

    // The anisotropy the texture is drawn with.
    int Anisotropy() const { return m_Texture->GetSettings().EffectiveAnisotropy(); }

private:
    static Object* MakeObject(int32_t classID)
    {
        Object* object =
            ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
        if (object != nullptr)
            object->Reset();
        return object;
    }

    void Move()
    {
        for (size_t i = 0; i < m_Transforms.size(); ++i)
            m_Transforms[i]->SetLocalPositionNotify(Vector3f(m_Motion.X(i), m_Motion.Y(i), 0.0f));
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
    RenderSettings* m_RenderSettings = nullptr;
    LightmapSettings* m_LightmapSettings = nullptr;
    GameObject* m_CameraObject = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Transform*> m_Transforms;
    Motion m_Motion;
};

// --- Plain OpenGL ES baseline ---

const char* const kBaselineVertexShader = R"(#version 300 es
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 u_mvp;
out lowp vec4 v_color;
out mediump vec2 v_uv;
void main()
{
    gl_Position = u_mvp * vec4(a_position, 1.0);
    v_color = a_color;
    v_uv = a_uv;
}
)";

const char* const kBaselineFragmentShader = R"(#version 300 es
precision mediump float;
uniform lowp sampler2D u_texture;
in lowp vec4 v_color;
in mediump vec2 v_uv;
out lowp vec4 o_color;
void main()
{
    o_color = texture(u_texture, v_uv) * v_color;
}
)";

struct BaselineVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(BaselineVertex) == 24, "the engine's sprite vertex layout");

class Baseline
{
public:
    bool Create(const float* worldToClip, int anisotropy, int framesInFlight, bool depthTest)
    {
        m_DepthTest = depthTest;
        m_FramesInFlight = framesInFlight;
        m_Context = GLESCreateContext(3, nullptr);
        if (m_Context == nullptr)
            return false;
        for (int i = 0; i <= framesInFlight; ++i)
        {
            m_Surfaces[i] = GLESCreatePbufferSurface(kWidth, kHeight);
            if (m_Surfaces[i] == nullptr)
                return false;
        }
        Begin();
        const GLuint vs = Compile(GL_VERTEX_SHADER, kBaselineVertexShader);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, kBaselineFragmentShader);
        m_Program = glCreateProgram();
        glAttachShader(m_Program, vs);
        glAttachShader(m_Program, fs);
        glBindAttribLocation(m_Program, 0, "a_position");
        glBindAttribLocation(m_Program, 1, "a_color");
        glBindAttribLocation(m_Program, 2, "a_uv");
        glLinkProgram(m_Program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            End();
            return false;
        }
        glUseProgram(m_Program);
        // The engine's camera: world units are pixels, (0, 0) bottom-left.
        glUniformMatrix4fv(glGetUniformLocation(m_Program, "u_mvp"), 1, GL_FALSE, worldToClip);
        glUniform1i(glGetUniformLocation(m_Program, "u_texture"), 0);

        const std::vector<uint8_t> pixels = SpritePixels();
        glGenTextures(1, &m_Texture);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSpriteSize, kSpriteSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (anisotropy > 1)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::min(anisotropy, 16)));

        std::vector<uint16_t> indices(static_cast<size_t>(kMaxBatchSprites) * 6);
        for (int i = 0; i < kMaxBatchSprites; ++i)
        {
            const uint16_t base = static_cast<uint16_t>(i * 4);
            const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                      static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), base};
            std::memcpy(&indices[static_cast<size_t>(i) * 6], quad, sizeof(quad));
        }
        glGenBuffers(1, &m_Indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &m_Vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vertices);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);

        if (depthTest)
        {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
        }
        else
            glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        End();
        if (framesInFlight > 0 && !m_Reader.Start(m_Context, kWidth, kHeight))
            return false;
        return true;
    }

    void Destroy()
    {
        m_Reader.Stop();
        if (m_Context != nullptr)
        {
            Begin();
            glDeleteBuffers(1, &m_Vertices);
            glDeleteBuffers(1, &m_Indices);
            glDeleteTextures(1, &m_Texture);
            glDeleteProgram(m_Program);
            End();
        }
        for (GLESSurfaceHandle& surface : m_Surfaces)
        {
            GLESDestroySurface(surface);
            surface = nullptr;
        }
        GLESDestroyContext(m_Context);
        m_Context = nullptr;
    }

    void Resize(int count)
    {
        m_Count = count;
        m_Motion.Reset(count);
        m_VertexData.resize(static_cast<size_t>(count) * 4);
    }

    // Its context is current between Begin and End; then the engine's
    // display is current again.
    void Begin() { GLESMakeCurrent(m_Context, m_Surfaces[m_Current]); }
    void End() { ShellMakeMainContextCurrent(); }

    void Frame()
    {
        m_Motion.Step();
        const bool ordered = static_cast<int>(m_Order.size()) == m_Count;
        for (int place = 0; place < m_Count; ++place)
        {
            const size_t i = static_cast<size_t>(ordered ? m_Order[static_cast<size_t>(place)] : place);
            const float x = m_Motion.X(i), y = m_Motion.Y(i);
            const float h = kSpriteSize / 2.0f;
            BaselineVertex* v = &m_VertexData[static_cast<size_t>(place) * 4];
            const float corners[4][4] = {{-h, -h, 0, 0}, {-h, h, 0, 1}, {h, h, 1, 1}, {h, -h, 1, 0}};
            for (int c = 0; c < 4; ++c)
            {
                v[c].position[0] = x + corners[c][0];
                v[c].position[1] = y + corners[c][1];
                v[c].position[2] = 0.0f;
                std::memset(v[c].color, 255, 4);
                v[c].uv[0] = corners[c][2];
                v[c].uv[1] = corners[c][3];
            }
        }
        if (m_DepthTest)
        {
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glDepthMask(GL_FALSE);
        }
        else
            glClear(GL_COLOR_BUFFER_BIT);
        for (int first = 0; first < m_Count; first += kMaxBatchSprites)
        {
            const int sprites = std::min(kMaxBatchSprites, m_Count - first);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites) * 4 * sizeof(BaselineVertex),
                         &m_VertexData[static_cast<size_t>(first) * 4], GL_STREAM_DRAW);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BaselineVertex), nullptr);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BaselineVertex),
                                  reinterpret_cast<const void*>(12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(BaselineVertex), reinterpret_cast<const void*>(16));
            glDrawElements(GL_TRIANGLES, sprites * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        ReadBack();
    }

    // The sprites in the order they are drawn (by default their own).
    void SetDrawOrder(const std::vector<int>& order) { m_Order = order; }

    int DrawsPerFrame() const { return (m_Count + kMaxBatchSprites - 1) / kMaxBatchSprites; }

private:
    // As the engine's headless display reads its frames: without frames in
    // flight the whole frame at once; with them a fence, the frame's pbuffer
    // to the read-back thread, the next frame into a free pbuffer, and the
    // oldest frame taken from the reader when its pbuffer is needed. Rows
    // are turned to run from the top.
    void ReadBack()
    {
        if (m_FramesInFlight == 0 || !m_Reader.IsRunning())
        {
            ReadCurrent();
            return;
        }
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        const int presented = m_Current;
        m_Pending[m_PendingCount++] = presented;
        int next = -1;
        if (m_PendingCount <= m_FramesInFlight)
        {
            for (int i = 0; i <= m_FramesInFlight && next < 0; ++i)
            {
                bool used = i == m_Current;
                for (int p = 0; p < m_PendingCount; ++p)
                    used = used || m_Pending[p] == i;
                if (!used)
                    next = i;
            }
        }
        if (next < 0)
        {
            next = m_Pending[0];
            FinishOldest();
        }
        m_Current = next;
        GLESMakeCurrent(m_Context, m_Surfaces[m_Current]);
        m_Reader.Queue(m_Surfaces[presented], fence);
    }

public:
    // Reads every frame in flight.
    void Settle()
    {
        while (m_PendingCount > 0)
            FinishOldest();
    }

    const dynamic_array<uint8_t>& LastFrame() const { return m_Frame; }

private:
    void FinishOldest()
    {
        for (int p = 1; p < m_PendingCount; ++p)
            m_Pending[p - 1] = m_Pending[p];
        --m_PendingCount;
        m_Reader.TakeOldest(m_Frame);
    }

    // In the framebuffer's own byte order when that is BGRA, red and blue
    // put in place while the rows are turned (as the display does).
    void ReadCurrent()
    {
        const size_t rowBytes = static_cast<size_t>(kWidth) * 4;
        m_BottomUp.resize(rowBytes * kHeight);
        m_Frame.resize_uninitialized(rowBytes * kHeight);
        if (m_ReadsBGRA < 0)
        {
            GLint format = 0, type = 0;
            glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
            glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
            m_ReadsBGRA = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE ? 1 : 0;
        }
        glReadPixels(0, 0, kWidth, kHeight, m_ReadsBGRA == 1 ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE,
                     m_BottomUp.data());
        GLESTurnReadRows(m_BottomUp.data(), kWidth, kHeight, m_ReadsBGRA == 1, m_Frame.data());
    }

    static GLuint Compile(GLenum kind, const char* source)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled)
        {
            char log[1024] = {};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            std::fprintf(stderr, "SpriteBenchmark: baseline shader: %s\n", log);
        }
        return shader;
    }

    GLESContextHandle m_Context = nullptr;
    GLESSurfaceHandle m_Surfaces[HeadlessDisplayGLES::kMaxFramesInFlight + 1] = {};
    int m_FramesInFlight = 0;
    int m_ReadsBGRA = -1;
    int m_Current = 0;
    // The pbuffers of the frames in flight, oldest first.
    int m_Pending[HeadlessDisplayGLES::kMaxFramesInFlight + 1] = {};
    GLESFrameReader m_Reader;
    int m_PendingCount = 0;
    GLuint m_Program = 0;
    GLuint m_Texture = 0;
    GLuint m_Vertices = 0;
    GLuint m_Indices = 0;
    int m_Count = 0;
    std::vector<int> m_Order;
    bool m_DepthTest = false;
    Motion m_Motion;
    std::vector<BaselineVertex> m_VertexData;
    std::vector<uint8_t> m_BottomUp;
    dynamic_array<uint8_t> m_Frame = dynamic_array<uint8_t>(kMemGfxDevice);
};
}  // namespace

namespace
{
struct Options
{
    std::vector<int> sprites{2000, 10000};
    int frames = 30;
    int warmup = 10;
    int repetitions = 5;
    bool search = true;
    int engineOnly = 0;
    int framesInFlight = HeadlessDisplayGLES::kPlayerFramesInFlight;
    int quality = -1;
    bool baselineDepthTest = false;
    std::string writeFrames;
    bool peer = false;
    std::string peerProgram;
    std::vector<std::string> peerDrivers{"GLES2", "GLES3"};
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sprites" && hasValue)
        {
            options.sprites.clear();
            std::string list = argv[++i];
            for (size_t start = 0; start <= list.size();)
            {
                const size_t comma = std::min(list.find(',', start), list.size());
                const int value = std::atoi(list.substr(start, comma - start).c_str());
                if (value > 0)
                    options.sprites.push_back(value);
                start = comma + 1;
            }
        }
        else if (arg == "--frames" && hasValue)
            options.frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--warmup" && hasValue)
            options.warmup = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--repetitions" && hasValue)
            options.repetitions = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-search")
            options.search = false;
        else if (arg == "--engine-only" && hasValue)
            options.engineOnly = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--frames-in-flight" && hasValue)
            options.framesInFlight = std::clamp(std::atoi(argv[++i]), 0, int(HeadlessDisplayGLES::kMaxFramesInFlight));
        else if (arg == "--quality" && hasValue)
            options.quality = std::atoi(argv[++i]);
        else if (arg == "--write-frames" && hasValue)
            options.writeFrames = argv[++i];
        else if (arg == "--baseline-depth-test")
            options.baselineDepthTest = true;
        else if (arg == "--peer")
            options.peer = true;
        else if (arg == "--peer-program" && hasValue)
        {
            options.peer = true;
            options.peerProgram = argv[++i];
        }
        else if (arg == "--peer-drivers" && hasValue)
        {
            options.peer = true;
            options.peerDrivers.clear();
            const std::string list = argv[++i];
            for (size_t start = 0; start < list.size();)
            {
                const size_t comma = std::min(list.find(',', start), list.size());
                if (comma > start)
                    options.peerDrivers.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        }
        else
        {
            std::fprintf(stderr,
                         "usage: SpriteBenchmark [--sprites N,N,...] [--frames F] [--warmup W] [--repetitions R] "
                         "[--no-search] [--engine-only N] [--frames-in-flight K] [--quality L] [--baseline-depth-test] "
                         "[--write-frames PREFIX] [--peer] [--peer-program PATH] [--peer-drivers GLES2,GLES3]\n");
            return false;
        }
    }
    return true;
}

struct Block
{
    double frameMs = 0.0;  // wall time per frame
    ThreadTimes cpu;       // CPU of the measured frames
    int frames = 0;
};

// The frame time of a block is its wall time, from the start of the first
// measured frame until the last one is read back, over its frames: with
// frames in flight the presents wait in bursts (a read on the software
// rasteriser waits for everything flushed before it), so single present
// intervals say little.
template<class Side>
Block RunBlock(Side& side, int warmup, int frames)
{
    for (int i = 0; i < warmup; ++i)
        side.Frame();
    side.Settle();
    Block block;
    block.frames = frames;
    const ThreadTimes before = ReadThreadTimes();
    const double start = NowMs();
    for (int i = 0; i < frames; ++i)
        side.Frame();
    side.Settle();
    block.cpu = ReadThreadTimes() - before;
    block.frameMs = frames > 0 ? (NowMs() - start) / frames : 0.0;
    return block;
}

// The engine side as RunBlock drives it.
struct EngineSide
{
    EngineSprites& sprites;
    HeadlessDisplayGLES& display;
    void Frame() { sprites.Frame(); }
    void Settle() { display.FinishFrames(); }
};

// The baseline with its context current for the block.
struct BaselineSide
{
    Baseline& baseline;
    void Frame() { baseline.Frame(); }
    void Settle() { baseline.Settle(); }
};

HeadlessDisplayGLES* s_EngineDisplay = nullptr;

Block RunEngine(EngineSprites& engine, int warmup, int frames)
{
    EngineSide side{engine, *s_EngineDisplay};
    return RunBlock(side, warmup, frames);
}

Block RunBaseline(Baseline& baseline, int warmup, int frames)
{
    baseline.Begin();
    BaselineSide side{baseline};
    const Block block = RunBlock(side, warmup, frames);
    baseline.End();
    return block;
}

// The engine's draw calls of the frame presented last (the player loop
// clears the device's counters after the present).
int s_EngineDrawCalls = -1;

void CountDrawsAndPresent(void* display)
{
    s_EngineDrawCalls = HasGfxDevice() ? static_cast<int>(GetGfxDevice().GetStats().GetDrawCounters().calls) : -1;
    static_cast<HeadlessDisplayGLES*>(display)->Present();
}

int EngineDrawCalls() { return s_EngineDrawCalls; }

// The peer engine's figures at one count on one of its renderers.
struct PeerRow
{
    std::string driver;
    double rasterMs = 0;  // llvmpipe's threads' CPU per frame
    double allMs = 0;     // the whole process's CPU per frame
    bool ok = false;
};

// What the peer needs for its runs (set when --peer finds it): an X server
// for each of its renderers (a window another one covers is not drawn).
struct Peer
{
    std::string program;
    std::vector<spritepeer::VirtualDisplay> displays;
    spritepeer::PeerProject project;
};
Peer* s_Peer = nullptr;

struct Row
{
    int sprites = 0;
    double engineMs = 0, baselineMs = 0;
    double engineCpuUs = 0;    // main + job threads, per sprite per frame
    double baselineCpuUs = 0;  // its thread, per sprite per frame
    double engineRasterMs = 0, baselineRasterMs = 0;  // rasteriser CPU per frame
    int engineDraws = 0, baselineDraws = 0;
    int differingPixels = 0;  // in the last frames of the last repetition
    int largestDifference = 0;
    double engineAllMs = 0;  // the engine process's CPU per frame
    std::vector<PeerRow> peers;
};

// Pixels (and the largest channel difference) in which two frames differ.
void CompareFrames(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b, int& outPixels, int& outLargest)
{
    outPixels = 0;
    outLargest = 0;
    if (a.size() != b.size())
    {
        outPixels = -1;
        return;
    }
    for (size_t i = 0; i + 3 < a.size(); i += 4)
    {
        int largest = 0;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(a[i + c]) - int(b[i + c])));
        if (largest != 0)
            ++outPixels;
        outLargest = std::max(outLargest, largest);
    }
}

Row MeasureCount(EngineSprites& engine, Baseline& baseline, int count, const Options& options)
{
    engine.Resize(count);
    baseline.Resize(count);
    // The renderer scene takes the sprites in with the first frame.
    engine.Frame();
    engine.Resize(count);
    baseline.SetDrawOrder(engine.DrawOrder());
    std::vector<double> engineMs, baselineMs, engineCpu, baselineCpu, engineRaster, baselineRaster, engineAll;
    // The peer on each renderer, its sprites made before the first
    // repetition; each repetition asks it for warm-up and measured frames.
    const size_t peerCount = s_Peer != nullptr ? options.peerDrivers.size() : 0;
    std::vector<spritepeer::PeerRun> peerRuns(peerCount);
    std::vector<std::vector<double>> peerRaster(peerCount), peerAll(peerCount);
    std::vector<bool> peerOk(peerCount, false);
    for (size_t p = 0; p < peerCount; ++p)
    {
        std::vector<int> blocks;
        for (int rep = 0; rep < options.repetitions; ++rep)
        {
            blocks.push_back(std::max(1, options.warmup));
            blocks.push_back(options.frames);
        }
        const std::string frame = options.writeFrames.empty()
                                      ? std::string()
                                      : options.writeFrames + std::to_string(count) + "-peer-" +
                                            options.peerDrivers[p] + ".png";
        std::string error;
        peerOk[p] = peerRuns[p].Start(s_Peer->program, s_Peer->project, s_Peer->displays[p], options.peerDrivers[p],
                                      count, kSeed, blocks, frame, error);
        if (!peerOk[p])
            std::fprintf(stderr, "SpriteBenchmark: %s\n", error.c_str());
    }
    for (int rep = 0; rep < options.repetitions; ++rep)
    {
        const Block e = RunEngine(engine, options.warmup, options.frames);
        const Block b = RunBaseline(baseline, options.warmup, options.frames);
        const double perSprite = 1000.0 / (static_cast<double>(count) * options.frames);
        engineMs.push_back(e.frameMs);
        baselineMs.push_back(b.frameMs);
        engineCpu.push_back((e.cpu.main + e.cpu.jobs) * perSprite);
        baselineCpu.push_back(b.cpu.main * perSprite);
        engineRaster.push_back(e.cpu.rasteriser / options.frames);
        baselineRaster.push_back(b.cpu.rasteriser / options.frames);
        engineAll.push_back((e.cpu.main + e.cpu.jobs + e.cpu.rasteriser + e.cpu.other) / options.frames);
        for (size_t p = 0; p < peerCount; ++p)
        {
            spritepeer::ProcessTimes warm, measured;
            if (peerOk[p] && peerRuns[p].RunBlock(warm) && peerRuns[p].RunBlock(measured))
            {
                peerRaster[p].push_back(measured.rasteriser / options.frames);
                peerAll[p].push_back(measured.all / options.frames);
            }
            else
                peerOk[p] = false;
        }
    }
    Row row;
    for (size_t p = 0; p < peerCount; ++p)
    {
        peerRuns[p].Stop();
        PeerRow peer;
        peer.driver = options.peerDrivers[p];
        peer.ok = peerOk[p] && !peerRaster[p].empty();
        peer.rasterMs = Median(peerRaster[p]);
        peer.allMs = Median(peerAll[p]);
        row.peers.push_back(peer);
    }
    row.engineAllMs = Median(engineAll);
    CompareFrames(s_EngineDisplay->GetLastFrame(), baseline.LastFrame(), row.differingPixels, row.largestDifference);
    if (!options.writeFrames.empty())
    {
        const std::string prefix = options.writeFrames + std::to_string(count);
        ShellWriteFramePNG((prefix + "-engine.png").c_str(), s_EngineDisplay->GetLastFrame().data(), kWidth, kHeight);
        ShellWriteFramePNG((prefix + "-baseline.png").c_str(), baseline.LastFrame().data(), kWidth, kHeight);
    }
    row.sprites = count;
    row.engineMs = Median(engineMs);
    row.baselineMs = Median(baselineMs);
    row.engineCpuUs = Median(engineCpu);
    row.baselineCpuUs = Median(baselineCpu);
    row.engineRasterMs = Median(engineRaster);
    row.baselineRasterMs = Median(baselineRaster);
    row.engineDraws = EngineDrawCalls();
    row.baselineDraws = baseline.DrawsPerFrame();
    return row;
}

// The median frame time of a few short blocks at `count` sprites.
template<class Run>
double Probe(Run run, int count)
{
    std::vector<double> ms;
    for (int rep = 0; rep < 3; ++rep)
        ms.push_back(run(count).frameMs);
    return Median(ms);
}

// The largest count whose median frame time stays within 1/30 s: doubling,
// then halving the interval down to 2% of the count.
template<class Run>
int SearchLargestCount(Run run)
{
    int good = 0, bad = 0;
    for (int count = 1000; count <= 256000; count *= 2)
    {
        if (Probe(run, count) <= kFrameBudgetMs)
            good = count;
        else
        {
            bad = count;
            break;
        }
    }
    if (bad == 0)
        return good;
    while (bad - good > std::max(50, good / 50))
    {
        const int middle = good + (bad - good) / 2;
        if (Probe(run, middle) <= kFrameBudgetMs)
            good = middle;
        else
            bad = middle;
    }
    return good;
}

// The peer's rows: llvmpipe's CPU per frame and per sprite on both sides
// and their ratio, then each process's whole CPU per frame.
void PrintPeerRows(const std::vector<Row>& rows, int anisotropy)
{
    if (s_Peer == nullptr)
    {
        std::printf("\npeer missing (no godot3 or no Xvfb on the PATH)\n");
        return;
    }
    std::printf("\npeer engine (%s under Xvfb, llvmpipe)%s\n", s_Peer->program.c_str(),
                anisotropy > 1 ? "; the engine's texture has anisotropy > 1, the peer's not: not like for like" : "");
    std::printf("%4s %8s %7s %13s %15s %10s %14s %16s %13s %15s %10s\n", "", "sprites", "driver", "peer rast ms",
                "engine rast ms", "ratio", "peer rast us/spr", "engine rast us/spr", "peer proc ms", "engine proc ms",
                "proc ratio");
    for (const Row& row : rows)
    {
        for (const PeerRow& peer : row.peers)
        {
            if (!peer.ok)
            {
                std::printf("peer %8d %7s failed\n", row.sprites, peer.driver.c_str());
                continue;
            }
            const double perSprite = 1000.0 / row.sprites;
            std::printf("peer %8d %7s %13.2f %15.2f %10.3f %14.3f %16.3f %13.2f %15.2f %10.3f\n", row.sprites,
                        peer.driver.c_str(), peer.rasterMs, row.engineRasterMs, row.engineRasterMs / peer.rasterMs,
                        peer.rasterMs * perSprite, row.engineRasterMs * perSprite, peer.allMs, row.engineAllMs,
                        row.engineAllMs / peer.allMs);
        }
    }
    std::printf("(rast: llvmpipe's threads' CPU; proc: every thread of the process; ratio: the engine's over the "
                "peer's)\n");
}

int Run(const Options& options)
{
    sampletest::PlayerHarness harness;
    const std::string failure = harness.Start(kWidth, kHeight);
    if (!failure.empty())
    {
        std::fprintf(stderr, "SpriteBenchmark: %s\n", failure.c_str());
        harness.Stop();
        return 1;
    }
    HeadlessDisplayGLES& display = harness.Display();
    display.SetPresentHandler(&CountDrawsAndPresent, &display);
    display.SetFramesInFlight(options.framesInFlight);
    s_EngineDisplay = &display;
    if (options.quality >= 0)
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        quality->m_CurrentQuality = std::min<int>(options.quality, int(quality->m_QualitySettings.size()) - 1);
        quality->ApplySettings();
    }
    Peer peer;
    if (options.peer && options.engineOnly == 0)
    {
        peer.program = spritepeer::FindProgram(options.peerProgram, "godot3");
        const std::string xvfb = spritepeer::FindProgram(std::string(), "Xvfb");
        std::string error;
        bool started = !peer.program.empty() && !xvfb.empty() && peer.project.Write(kWidth, kHeight, error);
        peer.displays = std::vector<spritepeer::VirtualDisplay>(options.peerDrivers.size());
        for (spritepeer::VirtualDisplay& display : peer.displays)
            started = started && display.Start(xvfb, kWidth, kHeight, error);
        if (peer.program.empty() || xvfb.empty())
            std::fprintf(stderr, "SpriteBenchmark: the peer is missing (no %s on the PATH)\n",
                         peer.program.empty() ? "godot3" : "Xvfb");
        else if (!started)
            std::fprintf(stderr, "SpriteBenchmark: the peer cannot run: %s\n", error.c_str());
        else
            s_Peer = &peer;
    }
    EngineSprites engine;
    Baseline baseline;
    int status = 0;
    if (!engine.Create())
    {
        std::fprintf(stderr, "SpriteBenchmark: the engine's sprites cannot be made\n");
        status = 1;
    }
    else if (options.engineOnly > 0)
    {
        engine.Resize(options.engineOnly);
        const Block block = RunEngine(engine, options.warmup, options.frames);
        std::printf("engine only: %d sprites, %.2f ms per frame, %.3f us CPU per sprite (main %.1f ms, jobs %.1f ms, "
                    "rasteriser %.1f ms per frame), %d draw calls\n",
                    options.engineOnly, block.frameMs,
                    (block.cpu.main + block.cpu.jobs) * 1000.0 / (double(options.engineOnly) * options.frames),
                    block.cpu.main / options.frames, block.cpu.jobs / options.frames,
                    block.cpu.rasteriser / options.frames, EngineDrawCalls());
    }
    else if (!baseline.Create(engine.WorldToClip(), engine.Anisotropy(), options.framesInFlight, options.baselineDepthTest))
    {
        std::fprintf(stderr, "SpriteBenchmark: the baseline's context or program cannot be made\n");
        status = 1;
    }
    else
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        std::printf("SpriteBenchmark: %d x %d on llvmpipe, %d warm-up and %d measured frames, %d repetitions "
                    "(medians); %d frames in flight; quality level \"%s\" (texture anisotropy %d)\n\n",
                    kWidth, kHeight, options.warmup, options.frames, options.repetitions, options.framesInFlight,
                    quality != nullptr ? quality->GetCurrent().name.c_str() : "?", engine.Anisotropy());
        std::printf("%8s %11s %11s %7s %14s %14s %14s %11s %11s %6s %s\n", "sprites", "engine ms", "baseline ms",
                    "ratio", "engine us/spr", "base us/spr", "own us/spr", "eng rast ms", "base rast ms", "draws",
                    "pixels differing");
        std::vector<Row> rows;
        for (int count : options.sprites)
        {
            const Row row = MeasureCount(engine, baseline, count, options);
            std::printf("%8d %11.2f %11.2f %7.3f %14.3f %14.3f %14.3f %11.1f %11.1f %3d/%d %d (largest %d)\n",
                        row.sprites, row.engineMs, row.baselineMs, row.engineMs / row.baselineMs, row.engineCpuUs,
                        row.baselineCpuUs, row.engineCpuUs - row.baselineCpuUs, row.engineRasterMs,
                        row.baselineRasterMs, row.engineDraws, row.baselineDraws, row.differingPixels,
                        row.largestDifference);
            std::fflush(stdout);
            rows.push_back(row);
        }
        if (options.peer)
            PrintPeerRows(rows, engine.Anisotropy());
        std::printf("\n(engine us/spr: CPU of the engine's main and job threads per sprite and frame; base us/spr: "
                    "the baseline thread's; own: the difference; rast ms: llvmpipe's threads' CPU per frame)\n");
        if (options.search)
        {
            const int engineCount = SearchLargestCount([&](int count) {
                engine.Resize(count);
                return RunEngine(engine, 5, 10);
            });
            engine.Resize(0);
            const int baselineCount = SearchLargestCount([&](int count) {
                baseline.Resize(count);
                return RunBaseline(baseline, 5, 10);
            });
            std::printf("\nlargest count at 30 fps: engine %d, baseline %d (ratio %.3f)\n", engineCount,
                        baselineCount, baselineCount > 0 ? double(engineCount) / baselineCount : 0.0);
        }
    }
    baseline.Destroy();
    engine.Destroy();
    harness.Stop();
    s_Peer = nullptr;
    return status;
}
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    Thread::SetMainThreadID();
    ParseCommandLine(argc, argv);
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    const int status = Run(options);
    ExecuteRuntimeCleanups();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    return status;
}
