#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/GameUiServices.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Level/LevelBuilder.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/World/WorldServices.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Kits/Gestures/GesturesAssembly.h"
#include "Kits/Skeleton/Component/SkeletonKitAssembly.h"
#include "Kits/BaseLib/StringFormat.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptLogger.h"
#include "ScriptingAPI/TouchScreenKeyboard.h"
#include "UI/Graphics/UIAssembly.h"

const char* const kSampleGameAssemblyFileName = "SampleGame.dll";
const char* const kSampleStartupClassName = "SampleStartup";
const char* const kSampleStartupBeforeMethodName = "BeforeFirstScene";
const char* const kSampleStartupAfterMethodName = "AfterFirstScene";

namespace
{
int s_Updates = 0;
int s_CancelledQuits = 0;
bool s_SawFall = false;
bool s_SawLanding = false;
bool s_SawCollision = false;
bool s_SawParticleCollision = false;

int EnvironmentNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : 0;
}

// Managed code reaches the engine only through its internal calls.
void CallApplication(const char* name)
{
    typedef void Call();
    if (Call* call = mr::ResolveInternalCallTyped<Call>(name))
        call();
}

void Say(const char* text)
{
    std::printf("SampleScript: %s\n", text);
    std::fflush(stdout);
}

// The lit cube's material and renderer as scripts see them, without
// changing what the cube draws: its shared material's colour by name, a
// copy of it tinted by property ID (the cube keeps the original), its
// sorting order read back in 16 bits, the shaders found by name, and a
// mesh the script builds from a list.
void ShowGraphicsThroughScripts()
{
    if (mr::LookupInternalCall("QuarnEngine.Renderer::get_sharedMaterials") == nullptr)
        return;
    QuarnEngine::GameObject* cube = QuarnEngine::GameObject::Find(mr::StringFromUtf8("LitCube"));
    QuarnEngine::Renderer* renderer = cube != nullptr ? cube->GetComponent<QuarnEngine::Renderer>() : nullptr;
    QuarnEngine::Material* shared = renderer != nullptr ? renderer->get_sharedMaterial() : nullptr;
    if (shared == nullptr)
        return;
    ManagedString* colorName = mr::StringFromUtf8("_Color");
    const QuarnEngine::Color colour = shared->GetColor(colorName);
    QuarnEngine::Material* copy = quarnapi::NewMaterial(shared);
    copy->SetColor(QuarnEngine::Shader::PropertyToID(colorName), QuarnEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    const int32_t order = renderer->get_sortingOrder();
    renderer->set_sortingOrder(40000);
    const int32_t wrapped = renderer->get_sortingOrder();
    renderer->set_sortingOrder(order);
    std::printf("SampleScript: %s draws with %s, colour %s; a copy tinted %s, the shared one still %s; sorting order 40000 reads %d\n",
                mr::StringToUtf8(cube->get_name()).c_str(), mr::StringToUtf8(shared->get_name()).c_str(),
                mr::StringToUtf8(colour.ToString()).c_str(), mr::StringToUtf8(copy->GetColor(colorName).ToString()).c_str(),
                mr::StringToUtf8(shared->GetColor(colorName).ToString()).c_str(), static_cast<int>(wrapped));
    QuarnEngine::Shader* diffuse = QuarnEngine::Shader::Find(mr::StringFromUtf8("Sample/Diffuse"));
    std::printf("SampleScript: Shader.Find Sample/Diffuse %s, supported %s; Missing %s\n", diffuse != nullptr ? "found" : "null",
                diffuse != nullptr && diffuse->get_isSupported().IsTrue() ? "True" : "False",
                QuarnEngine::Shader::Find(mr::StringFromUtf8("Missing")) != nullptr ? "found" : "null");

    QuarnEngine::Mesh* mesh = quarnapi::NewMesh();
    System::Collections::Generic::List<QuarnEngine::Vector3>* corners = mr::New<System::Collections::Generic::List<QuarnEngine::Vector3>>();
    corners->Add(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
    corners->Add(QuarnEngine::Vector3(2.0f, 0.0f, 0.0f));
    corners->Add(QuarnEngine::Vector3(0.0f, 4.0f, 0.0f));
    mesh->SetVertices(corners);
    ManagedArrayOf<int32_t>* triangle = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 3));
    (*triangle)[1] = 2;
    (*triangle)[2] = 1;
    mesh->set_triangles(triangle);
    std::printf("SampleScript: a script mesh of %d vertices, %d submesh, %d indices\n", static_cast<int>(mesh->get_vertices()->length),
                static_cast<int>(mesh->get_subMeshCount()), static_cast<int>(mesh->GetIndices(0)->length));
    std::fflush(stdout);
}

// The caption's text laid out again through a script's text generator with
// the built-in font: what it produced, an unchanged second request answered
// without a new layout, and the caption's own material copy.
void ShowTextThroughScripts()
{
    if (mr::LookupInternalCall("QuarnEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp") == nullptr)
        return;
    QuarnEngine::Font* font = QuarnEngine::Resources::GetBuiltinResource<QuarnEngine::Font>(mr::StringFromUtf8("Arial.ttf"));
    if (font == nullptr)
        return;
    QuarnEngine::TextGenerator* generator = quarnapi::NewTextGenerator();
    QuarnEngine::TextGenerationSettings settings{};
    settings.font = font;
    settings.color = QuarnEngine::Color(1.0f, 1.0f, 0.0f, 1.0f);
    settings.lineSpacing = 1.0f;
    settings.richText = Bool::From(true);
    settings.scaleFactor = 1.0f;
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.generationExtents = QuarnEngine::Vector2(128.0f, 32.0f);
    ManagedString* text = mr::StringFromUtf8("Quarn");
    const bool valid = generator->Populate(text, settings).IsTrue();
    System::Collections::Generic::List<QuarnEngine::UIVertex>* vertices = generator->get_verts();
    const bool again = generator->Populate(mr::StringFromUtf8("Quarn"), settings).IsTrue();
    const bool sameList = generator->get_verts() == vertices;
    const int32_t width = static_cast<int32_t>(std::lround(generator->GetPreferredWidth(text, settings)));
    std::printf("SampleScript: TextGenerator laid out Quarn: valid %s, %d vertices, %d visible characters, %d line, "
                "preferred width %d, unchanged request kept %s\n",
                valid ? "True" : "False", static_cast<int>(vertices->size),
                static_cast<int>(generator->get_characterCountVisible()), static_cast<int>(generator->get_lineCount()),
                static_cast<int>(width), again && sameList ? "True" : "False");
    generator->Dispose();

    QuarnEngine::GameObject* caption = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Caption"));
    QuarnEngine::GUIText* label = caption != nullptr ? caption->GetComponent<QuarnEngine::GUIText>() : nullptr;
    QuarnEngine::Material* material = label != nullptr ? label->get_material() : nullptr;
    std::printf("SampleScript: Caption draws with %s\n",
                material != nullptr ? mr::StringToUtf8(material->get_name()).c_str() : "nothing");
    std::fflush(stdout);
}

void RegisterSampleGame(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleReadyEvent>();
    assembly.Add<SampleScript>();
    assembly.Add<SampleStartup>();
    AddSampleAssetClasses(assembly);
    AddSampleFetchClasses(assembly);
    AddSampleWebRequestClasses(assembly);
    AddSampleMouseClasses(assembly);
    AddSampleTapClasses(assembly);
    AddSampleCursorClasses(assembly);
    AddSampleGUIClasses(assembly);
    AddSamplePhysicsClasses(assembly);
    AddSampleNetClasses(assembly);
    AddSampleLevelPlayClasses(assembly);
    AddSampleWorldClasses(assembly);
    AddSampleStoryClasses(assembly);
    AddSampleMenuClasses(assembly);
    AddSampleHandoverClasses(assembly);
    AddSampleStationRideClasses(assembly);
    AddSampleAudioFilterClasses(assembly);
    AddSampleItemMoverClasses(assembly);
    AddSampleEnterButtonClasses(assembly);
    AddSampleLevelElementClasses(assembly);
    AddSampleDirectorClasses(assembly);
    AddSampleUiElementClasses(assembly);
    AddSampleLevelHudClasses(assembly);
    AddSampleFlowClasses(assembly);
    AddSampleOverlayClasses(assembly);
    AddSampleUiButtonClasses(assembly);
    AddSampleLevelPairClasses(assembly);
    AddSampleLevelTellerClasses(assembly);
}
}  // namespace

void SampleScript::Awake() { Say("Awake"); }
void SampleScript::Start()
{
    Say("Start");
    // The engine object behind the script, as the scripting API names it.
    const std::string self = "this is " + mr::StringToUtf8(ToString());
    Say(self.c_str());
    // Scripts' math through the API: a seeded draw and a rotation read back
    // in degrees. A test of the script alone has no internal calls.
    if (mr::LookupInternalCall("QuarnEngine.Random::set_seed") != nullptr)
    {
        QuarnEngine::Random::SetSeed(0);
        const float draw = QuarnEngine::Random::Range(0.0f, 1.0f);
        const QuarnEngine::Vector3 angles = QuarnEngine::Quaternion::Euler(0.0f, 0.0f, -90.0f).GetEulerAngles();
        std::printf("SampleScript: seeded draw %.5f, rotation %s\n", static_cast<double>(draw), mr::StringToUtf8(angles.ToString()).c_str());
        std::fflush(stdout);
    }
    // Its place in the scene, through the typed component look-up and the
    // transform's parent; a greeting for the next pass of delayed calls.
    if (mr::LookupInternalCall("QuarnEngine.Component::GetComponentFastPath") != nullptr)
    {
        QuarnEngine::Transform* transform = GetComponent<QuarnEngine::Transform>();
        QuarnEngine::Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        if (parent != nullptr)
        {
            std::printf("SampleScript: %s's parent is %s with %d children\n", mr::StringToUtf8(get_name()).c_str(),
                        mr::StringToUtf8(parent->get_name()).c_str(), static_cast<int>(parent->get_childCount()));
            std::fflush(stdout);
        }
        Invoke(mr::StringFromUtf8("Greet"), 0.0f);
        // The hero's components through the untyped search, and the box and
        // colour values scripts compute with.
        ManagedArrayOf<QuarnEngine::Component*>* components =
            mr::CheckNull(get_gameObject())->GetComponents(quarnapi::TypeOf<QuarnEngine::Component>());
        QuarnEngine::Bounds box(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f), QuarnEngine::Vector3(2.0f, 4.0f, 6.0f));
        box.Encapsulate(QuarnEngine::Vector3(5.0f, 0.0f, 0.0f));
        const QuarnEngine::Color32 tint = QuarnEngine::Color32::FromColor(QuarnEngine::Color::Yellow());
        std::printf("SampleScript: Hero has %d components, box %s, tint %s\n", static_cast<int>(components->length),
                    mr::StringToUtf8(box.ToString()).c_str(), mr::StringToUtf8(tint.ToString()).c_str());
        std::fflush(stdout);
        // The hero's 2D rigid body through its own internal calls.
        if (QuarnEngine::Rigidbody2D* body = GetComponent<QuarnEngine::Rigidbody2D>())
        {
            std::printf("SampleScript: Hero's 2D body has mass %g\n", static_cast<double>(body->get_mass()));
            std::fflush(stdout);
            // Its box collider through the colliders' internal calls.
            if (QuarnEngine::BoxCollider2D* box = GetComponent<QuarnEngine::BoxCollider2D>())
            {
                const QuarnEngine::Vector2 size = box->get_size();
                std::printf("SampleScript: Hero's box collider %g x %g, trigger %s, on its own body %s\n",
                            static_cast<double>(size.x), static_cast<double>(size.y),
                            box->get_isTrigger().IsTrue() ? "True" : "False",
                            box->get_attachedRigidbody() == body ? "True" : "False");
                std::fflush(stdout);
            }
            // The 2D world as touch picking sees it: a ray straight down
            // through x 0 meets the hero's box, then the valley's floor; a
            // point query where the body is finds the box.
            if (mr::LookupInternalCall("QuarnEngine.Physics2D::INTERNAL_CALL_RaycastAll") != nullptr)
                ShowPhysics2DQueries(*body);
        }
        // The scene's speaker, an audio source that plays the chime on awake.
        if (mr::LookupInternalCall("QuarnEngine.AudioSource::get_isPlaying") != nullptr)
        {
            QuarnEngine::GameObject* speaker = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Speaker"));
            QuarnEngine::AudioSource* source =
                speaker != nullptr ? speaker->GetComponent<QuarnEngine::AudioSource>() : nullptr;
            if (source != nullptr)
            {
                QuarnEngine::AudioClip* clip = source->get_clip();
                std::printf("SampleScript: Speaker plays %s, playing %s\n",
                            clip != nullptr ? mr::StringToUtf8(clip->get_name()).c_str() : "nothing",
                            source->get_isPlaying().IsTrue() ? "True" : "False");
                std::fflush(stdout);
            }
        }
    }
    ShowDataAndStartCountdown();
    ShowGraphicsThroughScripts();
    ShowTexturesAndSprites();
    ShowTextThroughScripts();
    ShowGameCore();
    ShowBundleFetch();
    StartBundleStream();
    ShowTween();
    ShowTweenKinds();
    ShowHeroRig();
    ShowRuntimeFacades();
    ShowRenderEvents();
    ShowReadyEvent();
    ShowPlayables();
    ShowHopper();
    ShowGestures();
    ShowLevelController();
    ShowMouseEvents();
    ShowTapMarker();
    ShowCursorAndOverlay();
    ShowWater();
    ShowRenderCorner();
    ShowGUI();
    ShowCrate();
    StartNetSession();
    ShowScreenshot();
    // A script message through a logger over the engine's sink: the warning
    // passes the warning filter, the plain log does not.
    if (mr::LookupInternalCall("QuarnEngine.DebugLogHandler::Internal_Log") != nullptr)
    {
        QuarnEngine::ScriptLogger* logger = quarnapi::NewScriptLogger(mr::New<QuarnEngine::DebugLogHandler>());
        logger->set_filterLogType(QuarnEngine::LogType::Warning);
        logger->LogWarning(mr::StringFromUtf8("SampleScript"), mr::StringFromUtf8("a warning through the script logger"));
        logger->Log(QuarnEngine::LogType::Log, mr::StringFromUtf8("SampleScript: filtered out"));
        // The static entry point, over the default logger, with this script
        // as the entry's context.
        QuarnEngine::ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8("SampleScript: a warning through the default logger"), this);
    }
    // Input and the on-screen keyboard through the API.
    if (mr::LookupInternalCall("QuarnEngine.TouchScreenKeyboard::get_text") != nullptr)
    {
        std::printf("SampleScript: touches %d\n", static_cast<int>(QuarnEngine::Input::get_touchCount()));
        QuarnEngine::TouchScreenKeyboard* keyboard = QuarnEngine::TouchScreenKeyboard::Open(
            mr::StringFromUtf8("Hero"), QuarnEngine::TouchScreenKeyboardType::Default, Bool::From(false), Bool::From(false));
        std::printf("SampleScript: keyboard active %s, text %s\n", keyboard->get_active().IsTrue() ? "True" : "False",
                    mr::StringToUtf8(keyboard->get_text()).c_str());
        std::fflush(stdout);
        keyboard->Destroy();
    }
    // The run count kept in the player preferences. A host without
    // preferences (a test of the script alone) skips it.
    if (mr::LookupInternalCall("QuarnEngine.PlayerPrefs::GetInt") == nullptr)
        return;
    ManagedString* key = mr::StringFromUtf8("SampleRuns");
    const int32_t runs = QuarnEngine::PlayerPrefs::GetInt(key, 0);
    std::printf("SampleScript: runs before this one: %d\n", static_cast<int>(runs));
    std::fflush(stdout);
    QuarnEngine::PlayerPrefs::SetInt(key, runs + 1);
    QuarnEngine::PlayerPrefs::Save();
    std::printf("SampleScript: persistent data in %s\n", mr::StringToUtf8(QuarnEngine::Application::get_persistentDataPath()).c_str());
    // The application, the screen and the device as scripts see them.
    std::printf("SampleScript: platform %d, version %s, editor %s, playing %s\n", static_cast<int>(QuarnEngine::Application::get_platform()),
                mr::StringToUtf8(QuarnEngine::Application::get_version()).c_str(),
                QuarnEngine::Application::get_isEditor().IsTrue() ? "True" : "False",
                QuarnEngine::Application::get_isPlaying().IsTrue() ? "True" : "False");
    std::printf("SampleScript: streaming assets in %s\n", mr::StringToUtf8(QuarnEngine::Application::get_streamingAssetsPath()).c_str());
    std::printf("SampleScript: scene Sample can be loaded %s, Missing %s\n",
                QuarnEngine::Application::CanStreamedLevelBeLoaded(mr::StringFromUtf8("Sample")).IsTrue() ? "True" : "False",
                QuarnEngine::Application::CanStreamedLevelBeLoaded(mr::StringFromUtf8("Missing")).IsTrue() ? "True" : "False");
    // The display link keeps its rate; the screen never dims while playing.
    QuarnEngine::Application::set_targetFrameRate(30);
    QuarnEngine::Screen::set_sleepTimeout(-1);
    QuarnEngine::Resolution resolution = QuarnEngine::Screen::get_currentResolution();
    QuarnEngine::Display* display = QuarnEngine::Display::get_main();
    std::printf("SampleScript: screen %dx%d, %s, display %dx%d, sleep timeout %d\n", static_cast<int>(QuarnEngine::Screen::get_width()),
                static_cast<int>(QuarnEngine::Screen::get_height()), mr::StringToUtf8(resolution.ToString()).c_str(),
                static_cast<int>(display->get_renderingWidth()), static_cast<int>(display->get_renderingHeight()),
                static_cast<int>(QuarnEngine::Screen::get_sleepTimeout()));
    std::printf("SampleScript: device type %d, graphics %s\n", static_cast<int>(QuarnEngine::SystemInfo::get_deviceType()),
                mr::StringToUtf8(QuarnEngine::SystemInfo::get_graphicsDeviceName()).c_str());
    ManagedArrayOf<ManagedString*>* layers =
        static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), 3));
    layers->Set(0, mr::StringFromUtf8("Default"));
    layers->Set(1, mr::StringFromUtf8("UI"));
    layers->Set(2, mr::StringFromUtf8("No Such Layer"));
    std::printf("SampleScript: layer UI %d, mask of Default, UI and an unknown layer %d\n",
                static_cast<int>(QuarnEngine::LayerMask::NameToLayer(mr::StringFromUtf8("UI"))),
                static_cast<int>(QuarnEngine::LayerMask::GetMask(layers)));
    if (const char* url = std::getenv("QUARN_SAMPLE_OPEN_URL"))
        QuarnEngine::Application::OpenURL(mr::StringFromUtf8(url));
    std::fflush(stdout);
    StartSampleAudioFilter();
}

void SampleScript::ShowPhysics2DQueries(QuarnEngine::Rigidbody2D& body)
{
    const QuarnEngine::Vector2 above(0.0f, 10.0f);
    const QuarnEngine::Vector2 down(0.0f, -1.0f);
    const float everywhere = std::numeric_limits<float>::infinity();
    const int32_t allButIgnoreRaycast = -5;
    auto nameOf = [](QuarnEngine::Component* component) {
        return component != nullptr ? mr::StringToUtf8(mr::CheckNull(component->get_gameObject())->get_name())
                                    : std::string("nothing");
    };
    const QuarnEngine::RaycastHit2D first = QuarnEngine::Physics2D::Raycast(above, down, everywhere, allButIgnoreRaycast);
    ManagedArrayOf<QuarnEngine::RaycastHit2D>* all =
        QuarnEngine::Physics2D::RaycastAll(above, down, everywhere, allButIgnoreRaycast);
    std::string names;
    for (int32_t i = 0; i < all->length; ++i)
        names += (i > 0 ? ", " : "") + nameOf(all->Get(i).get_collider());
    QuarnEngine::Collider2D* picked = QuarnEngine::Physics2D::OverlapPoint(body.get_position(), allButIgnoreRaycast);
    std::printf("SampleScript: Physics2D ray down from (0, 10) hits %s (its body %s); all hits %s; OverlapPoint at "
                "the hero's body finds %s\n",
                nameOf(first.get_collider()).c_str(), first.get_rigidbody() == &body ? "True" : "False", names.c_str(),
                nameOf(picked).c_str());
    std::fflush(stdout);
}

void SampleScript::Greet() { Say("invoked Greet"); }

void SampleScript::OnCollisionEnter2D(ManagedObject*)
{
    if (s_SawCollision)
        return;
    s_SawCollision = true;
    Say("OnCollisionEnter2D: the hero's box meets the 2D ground");
}

void SampleScript::OnParticleCollision(ManagedObject* other)
{
    if (s_SawParticleCollision)
        return;
    // On the hit object the message names the game object of the system
    // whose particles hit it: the line says so only when that is the rain's
    // system and this object is the hero with its box.
    QuarnEngine::GameObject* source = mr::As<QuarnEngine::GameObject>(other);
    if (source == nullptr || !QuarnEngine::Object::op_Implicit(source).IsTrue() ||
        mr::StringToUtf8(source->get_name()) != "Rain" || source->GetComponent<QuarnEngine::ParticleSystem>() == nullptr)
        return;
    QuarnEngine::GameObject* self = get_gameObject();
    if (mr::StringToUtf8(self->get_name()) != "Hero" || self->GetComponent<QuarnEngine::BoxCollider2D>() == nullptr)
        return;
    s_SawParticleCollision = true;
    Say("OnParticleCollision: the rain meets the hero's box");
}

void SampleScript::Update()
{
    ++s_Updates;
    // The line is made as script code makes its texts: composite formatting.
    int32_t frame = s_Updates;
    ManagedString* line = baselib::StringFormat(mr::StringFromUtf8("Update {0}"), mr::ValueBox(mr::ClassOf<int32_t>(), &frame));
    Say(mr::StringToUtf8(line).c_str());
    // The frame clock: counted from the first frame, never 0 in an update.
    if (s_Updates == 1 && mr::LookupInternalCall("QuarnEngine.Time::get_frameCount") != nullptr)
    {
        std::printf("SampleScript: first update in frame %d\n", static_cast<int>(QuarnEngine::Time::get_frameCount()));
        std::fflush(stdout);
    }
    // The token holder joins the level once the scene's level entry has
    // built it in its start: a level begun later would forget it.
    if (s_Updates == 1)
        ShowTokenHolder();
    // The web request's result, before a flow run leaves the scene.
    if (s_Updates == 1)
        TellBundleInfoRequest();
    // A flow run leaves this scene for the splash once the scene's level
    // entry has booted the game.
    if (s_Updates == 1)
        StartSampleFlow();
    // The level's hero is the level controller's once the level is built.
    if (s_Updates == 1 && !SampleLevelRun() && !SampleStationRun())
        ShowSampleLevelHero();
    // Once the level's own shows (the hero's gathering and station ride
    // among them) are over.
    if (s_Updates == kSampleLevelPlayUpdate)
        ShowSampleLevelPlay();
    ShowSampleWorld(s_Updates);
    ShowSampleStory(s_Updates);
    ShowSampleMenu(s_Updates);
    ShowSampleHandover(s_Updates);
    ShowSampleStationRide(s_Updates);
    ShowSampleGameCentre(s_Updates);
    if (s_Updates == 1)
        ShowSampleLevelGate();
    ShowSampleLevelStation();
    ShowSampleLevelMechanism();
    // The level's save point once its start has made the scene's marker.
    if (s_Updates == 2)
        ShowSampleLevelSavePoint();
    // The level's show-hide pair once its start has hidden it.
    if (s_Updates == 3)
        ShowSampleLevelPair();
    // The level's storyteller once the hero's gathering is over.
    if (s_Updates == 5)
        ShowSampleLevelTeller();
    // Then it gathers from a holder far off the cameras.
    if (s_Updates >= 2 && s_Updates <= 4)
        ShowSampleHeroGathering(s_Updates);
    // The hero carries a 2D rigid body: once a fixed step has run, the 2D
    // world has moved its transform down from where the scene put it (y 0).
    if (!s_SawFall && mr::LookupInternalCall("QuarnEngine.Component::GetComponentFastPath") != nullptr)
    {
        QuarnEngine::Transform* transform = GetComponent<QuarnEngine::Transform>();
        QuarnEngine::Rigidbody2D* body = GetComponent<QuarnEngine::Rigidbody2D>();
        if (transform != nullptr && body != nullptr && transform->get_position().y < 0.0f &&
            body->get_velocity().y < 0.0f)
        {
            s_SawFall = true;
            Say("the hero falls under 2D gravity");
        }
    }
    // Its box collider comes to rest on the ground's collider (the valley's
    // floor at y -3: the box's centre 1 above it) instead of falling on.
    if (s_SawFall && !s_SawLanding)
    {
        QuarnEngine::Transform* transform = GetComponent<QuarnEngine::Transform>();
        QuarnEngine::Rigidbody2D* body = GetComponent<QuarnEngine::Rigidbody2D>();
        if (transform != nullptr && body != nullptr && transform->get_position().y > -2.1f &&
            transform->get_position().y < -1.9f && std::fabs(body->get_velocity().y) < 0.01f)
        {
            s_SawLanding = true;
            Say("the hero lands on the 2D ground");
        }
    }
    if (s_Updates == 1)
        StartSparks();
    ReportHeroRigMesh();
    ReportSampleEffects();
    ReportBundleStream();
    ReportDrift();
    ReportEmbers();
    ReportShards();
    ShowLevelCameras(s_Updates);
    if (s_Updates == EnvironmentNumber("QUARN_SAMPLE_QUIT_AT_FRAME"))
    {
        Say("Application.Quit");
        CallApplication("QuarnEngine.Application::Quit()");
    }
}

void SampleScript::OnApplicationQuit()
{
    Say("OnApplicationQuit");
    if (s_CancelledQuits < EnvironmentNumber("QUARN_SAMPLE_CANCEL_QUITS"))
    {
        ++s_CancelledQuits;
        Say("Application.CancelQuit");
        CallApplication("QuarnEngine.Application::CancelQuit()");
    }
}

void SampleScript::OnApplicationPause(Bool paused) { Say(paused.IsTrue() ? "OnApplicationPause true" : "OnApplicationPause false"); }
void SampleScript::OnApplicationFocus(Bool focus) { Say(focus.IsTrue() ? "OnApplicationFocus true" : "OnApplicationFocus false"); }

QUARN_DEFINE_MANAGED_TYPE(SampleScript)
{
    builder.Name("", "SampleScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Awake", &SampleScript::Awake).Method("Start", &SampleScript::Start);
    builder.Method("Update", &SampleScript::Update).Method("OnApplicationQuit", &SampleScript::OnApplicationQuit);
    builder.Method("OnApplicationPause", &SampleScript::OnApplicationPause);
    builder.Method("OnApplicationFocus", &SampleScript::OnApplicationFocus).Method("Greet", &SampleScript::Greet);
    builder.Method("Countdown", &SampleScript::Countdown);
    builder.Method("DownloadBundleInfo", &SampleScript::DownloadBundleInfo);
    builder.Method("RequestBundleInfo", &SampleScript::RequestBundleInfo);
    builder.Method("OnCollisionEnter2D", &SampleScript::OnCollisionEnter2D);
    builder.Method("OnParticleCollision", &SampleScript::OnParticleCollision);
    builder.Method("OnSampleTweenValue", &SampleScript::OnSampleTweenValue);
    builder.Method("OnSampleTweenDone", &SampleScript::OnSampleTweenDone);
    builder.Method("OnSampleTweenKindsDone", &SampleScript::OnSampleTweenKindsDone);
    builder.Method("OnSampleScreenFadeDone", &SampleScript::OnSampleScreenFadeDone);
    builder.Field("onReady", &SampleScript::onReady, kFieldAttrPublic);
    builder.Method("OnReadyValue", &SampleScript::OnReadyValue).Method("OnReadyStored", &SampleScript::OnReadyStored);
    builder.Method("OnReadyNamed", &SampleScript::OnReadyNamed).Method("OnReadyObject", &SampleScript::OnReadyObject);
    builder.Implements<EventListener>(&kSampleScriptAsListener);
    builder.Method("ReportTokenHolder", &SampleScript::ReportTokenHolder);
}

void SampleStartup::BeforeFirstScene()
{
    std::printf("SampleStartup: before the first scene's objects awake\n");
    std::fflush(stdout);
}

void SampleStartup::AfterFirstScene()
{
    std::printf("SampleStartup: after the first scene's objects awoke\n");
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleStartup)
{
    builder.Name("", kSampleStartupClassName).Attributes(kTypeAttrPublic);
    builder.Method(kSampleStartupBeforeMethodName, &SampleStartup::BeforeFirstScene);
    builder.Method(kSampleStartupAfterMethodName, &SampleStartup::AfterFirstScene);
}

void RegisterSampleGameAssembly()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterGameBehaviours();
    RegisterGameAudio();
    RegisterGameWorld();
    RegisterGameVisuals();
    RegisterGameUi();
    RegisterGameLevel();
    RegisterGameAssembly();
    RegisterSkeletonKitAssembly();
    RegisterGesturesAssembly();
    QuarnEngine::UI::RegisterUIAssembly();
    mr::RegisterAssembly(kSampleGameAssemblyFileName, &RegisterSampleGame);
}
