/*
 * Runs the picture loaders, their disk cache, the loading overlay and the state-machine actions
 * against a loopback server, then compares the outcome with pictures encoded by the fixture. Work
 * happens on server and worker threads, so a test starts a request, steps frames until a condition
 * holds, and then checks the result. The sprite loader is reached through static calls and takes
 * one request at a time, so a test must let it become free before the next load. Replies served as
 * gated stay pending until the test opens them, which makes the busy and hidden states observable.
 * Reach is overridden to imitate being offline.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/camera/SpriteDrawing.h"
#include "engine/core/AppFolders.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Digest.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextureImage.h"
#include "media/ImageLoader.h"
#include "media/ImageOrder.h"
#include "media/LoadImage.h"
#include "media/MediaContentActions.h"
#include "media/PictureCache.h"
#include "media/PreloaderGuard.h"
#include "media/SpriteObject.h"
#include "tests/media/PicturesTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::Ref;
using engine::SceneObject;
using engine::camera::SpriteDrawing;
using engine::fsm::StateMachine;
using engine::fsm::Var;
using engine::sdk::Connectivity;
using engine::sdk::NetworkReach;
using nlohmann::json;

// Reads the bytes unchanged, with no newline translation. A file that cannot be opened gives an
// empty string, so comparing the result with real picture bytes also proves that the file exists.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// next line runs. The parent folder must exist already: a failed open passes silently.
void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The sizes are compared first, so the loop's coordinates lie inside both textures.
bool SamePixels(const engine::graphics::Texture& a, const engine::graphics::Texture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Fixture for the shared sprite loader. Each test starts with a target whose SpriteDrawing has
// been added but given no picture.
class Pictures : public media_test::PictureTest {
protected:
    Ref<SceneObject> target = MakeTarget("board");

    static Ref<SceneObject> MakeTarget(const std::string& name) {
        auto object = SceneObject::Create(name);
        object->Add<SpriteDrawing>();
        return object;
    }
    // Requires a SpriteDrawing on the object, since the result of Find is dereferenced unchecked.
    // The returned reference looks into that component, so it follows later loads and must not
    // outlive the object.
    static const engine::graphics::SpritePtr& SpriteOf(const Ref<SceneObject>& object) {
        return object->Find<SpriteDrawing>()->sprite;
    }
    // Loads one picture onto `object` and waits until the loader is free again.
    bool Load(const std::string& address, const Ref<SceneObject>& object) {
        // A busy loader drops requests, so it has to be free beforehand. A true result means that
        // the loader became free again, which also happens after a failure; callers must check the
        // sprite themselves.
        EXPECT_TRUE(LoadImage::IsReady());
        LoadImage::loadSpriteToObject(address, *object);
        return StepUntil([] { return LoadImage::IsReady(); });
    }
};

TEST_F(Pictures, DownloadsPngAndJpegIntoTheCacheAndShowsThemFromItOffline) {
    web.Serve("/art/fox.png", pngBytes, "image/png");
    web.Serve("/art/owl.jpg", jpegBytes, "image/jpeg");

    ASSERT_TRUE(Load(web.server.Url("/art/fox.png"), target));
    ASSERT_TRUE(SpriteOf(target));
    // The PNG is lossless, so its pixels can be compared exactly. The JPEG below is recognised by
    // its width instead: 16, against 6 for the PNG.
    EXPECT_TRUE(SamePixels(*SpriteOf(target)->texture(), *png));
    EXPECT_EQ(SpriteOf(target)->pivot(), (engine::graphics::Pivot{0.5f, 0.5f}));
    EXPECT_TRUE(Logged(LogLevel::Info, "Download Succes"));
    EXPECT_EQ(Read(PictureCache::Folder() / "fox.png"), pngBytes);

    auto second = MakeTarget("second");
    ASSERT_TRUE(Load(web.server.Url("/art/owl.jpg"), second));
    ASSERT_TRUE(SpriteOf(second));
    EXPECT_EQ(SpriteOf(second)->texture()->width(), 16);
    EXPECT_EQ(Read(PictureCache::Folder() / "owl.jpg"), jpegBytes);

    // Offline, and from another address ending in the same name: both come from the cache.
    Connectivity::OverrideReach(NetworkReach::None);
    // The second address has no server behind it and a different folder, so a picture can come
    // from the cache alone, found by the last part of the address.
    for (const std::string& address : {web.server.Url("/art/fox.png"), std::string("http://127.0.0.1:1/other/fox.png")}) {
        SCOPED_TRACE(address);
        auto again = MakeTarget("again");
        ASSERT_TRUE(Load(address, again));
        ASSERT_TRUE(SpriteOf(again));
        EXPECT_TRUE(SamePixels(*SpriteOf(again)->texture(), *png));
    }
    EXPECT_TRUE(Logged(LogLevel::Info, "load succes from loacal path"));
    // rfind with position 0 tests for a prefix: the last load went through a file address. The
    // request count below stays at the one made by the first download.
    EXPECT_EQ(LoadImage::loadImageObject->URL.rfind("file://", 0), 0u);
    EXPECT_EQ(web.CountFor("/art/fox.png"), 1u);
}

// Covers four ways to fail: an error status, a good status with undecodable bytes, a picture that
// is too large, and a refused connection. In each case the target keeps the sprite it had.
TEST_F(Pictures, AFailedDownloadLeavesTheTargetAndTheCacheAlone) {
    web.Serve("/missing.png", "<html>not here</html>", "text/html", 404);
    web.Serve("/words.png", "these are words, not a picture", "image/png");
    // A PNG header claiming a picture wider than the engine takes.
    std::string huge = pngBytes;
    // The width is a big-endian number after the 8 signature bytes, 4 length bytes and 4 type
    // bytes, hence offset 16. The bytes 00 01 00 00 give 65536.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // width 65536
    web.Serve("/huge.png", huge, "image/png");
    const auto old = engine::graphics::Sprite::Create(png);
    for (const std::string& address : {web.server.Url("/missing.png"), web.server.Url("/words.png"),
                                      web.server.Url("/huge.png"), std::string("http://127.0.0.1:1/closed.png")}) {
        SCOPED_TRACE(address);
        target->Find<SpriteDrawing>()->sprite = old;
        ASSERT_TRUE(Load(address, target));
        // Compares pointers, so even an identical-looking replacement sprite would fail.
        EXPECT_EQ(SpriteOf(target), old);
        EXPECT_TRUE(Logged(LogLevel::Warning, "Download failed"));
    }
    // Accepts both a cache folder that was not created and one that is empty.
    EXPECT_FALSE(fs::exists(PictureCache::Folder()) && !fs::is_empty(PictureCache::Folder()));

    Connectivity::OverrideReach(NetworkReach::None);
    ASSERT_TRUE(Load(web.server.Url("/never.png"), target));
    EXPECT_TRUE(Logged(LogLevel::Info, "No Connection Internet"));
    EXPECT_EQ(web.CountFor("/never.png"), 0u);

    // Busy: a second request while one runs is dropped.
    Connectivity::OverrideReach(NetworkReach::LocalNetwork);
    // The gate keeps this download pending, so the loader is certain to be busy when the second
    // request arrives.
    web.Serve("/slow.png", pngBytes, "image/png", 200, true);
    LoadImage::loadSpriteToObject(web.server.Url("/slow.png"), *target);
    EXPECT_FALSE(LoadImage::IsReady());
    LoadImage::loadSpriteToObject(web.server.Url("/missing.png"), *target);
    web.Open("/slow.png");
    ASSERT_TRUE(StepUntil([] { return LoadImage::IsReady(); }));
    // The one request was made by the first address of the loop above; the dropped request adds
    // none.
    EXPECT_EQ(web.CountFor("/missing.png"), 1u);
    EXPECT_TRUE(SamePixels(*SpriteOf(target)->texture(), *png));
}

TEST_F(Pictures, CacheNamesNeverLeaveTheCacheFolderNorReplaceTheAppsFiles) {
    struct Case {
        std::string address;
        bool ordinary;
    };
    // An ordinary address gives its last part as the file name, query included. Empty names, dot
    // names, names with a backslash, colon or control character, and overlong ones are replaced by
    // a hash.
    const Case cases[] = {
        {"http://h/a/fox.png", true},
        {"http://h/a/fox.png?size=2", true},
        {"http://h/a/%2E%2E", true},  // nothing is decoded: a plain name
        {"http://h/a/", false},
        {"http://h/a/..", false},
        {"http://h/a/.", false},
        {"http://h/a\\..\\..\\evil.png", false},
        {"http://h/C:evil.png", false},
        {"http://h/tab\tname.png", false},
        {"http://h/" + std::string(300, 'x'), false},
        {"no slashes at all", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const fs::path path = PictureCache::PathFor(c.address);
        EXPECT_EQ(path.parent_path(), PictureCache::Folder());
        // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole address is the
        // name. The hash is taken over the whole address, not its last part.
        const std::string expected =
            c.ordinary ? c.address.substr(c.address.rfind('/') + 1) : "picture-" + engine::data::Md5Hex(c.address);
        EXPECT_EQ(path.filename().string(), expected);
    }
    // Both addresses end in an empty name; hashing the whole address keeps them from sharing one
    // cache file.
    EXPECT_NE(PictureCache::FileName("http://one/"), PictureCache::FileName("http://two/"));

    // A picture named like a file of the app goes into the cache folder beside it.
    const fs::path settings = fs::path(engine.dataDir()) / "progress.dat";
    Write(settings, "the student's progress");
    web.Serve("/progress.dat", pngBytes, "image/png");
    web.Serve("/..", jpegBytes, "image/jpeg");
    ASSERT_TRUE(Load(web.server.Url("/progress.dat"), target));
    EXPECT_EQ(Read(settings), "the student's progress");
    EXPECT_EQ(Read(PictureCache::Folder() / "progress.dat"), pngBytes);
    ASSERT_TRUE(Load(web.server.Url("/.."), target));
    EXPECT_EQ(Read(PictureCache::PathFor(web.server.Url("/.."))), jpegBytes);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(engine.dataDir())) files += entry.is_regular_file();
    // The three files are the app's progress.dat, the cached picture of the same name, and the
    // picture stored under a hashed name for the address ending in two dots. A stray file
    // elsewhere in the data folder would raise the count.
    EXPECT_EQ(files, 3u);
}

TEST_F(Pictures, ADamagedCacheFileIsFetchedAgainAndAnUnwritableCacheStillShows) {
    fs::create_directories(PictureCache::Folder());
    // Half a PNG exists under the right name but does not decode. The loader must then go to the
    // network once and replace the file with the complete bytes.
    Write(PictureCache::Folder() / "fox.png", pngBytes.substr(0, pngBytes.size() / 2));
    web.Serve("/fox.png", pngBytes, "image/png");
    ASSERT_TRUE(Load(web.server.Url("/fox.png"), target));
    ASSERT_TRUE(SpriteOf(target));
    EXPECT_TRUE(SamePixels(*SpriteOf(target)->texture(), *png));
    EXPECT_EQ(Read(PictureCache::Folder() / "fox.png"), pngBytes);
    EXPECT_EQ(web.CountFor("/fox.png"), 1u);

    // A picture an earlier version cached in the data folder itself is still read from there.
    Write(fs::path(engine.dataDir()) / "old.jpg", jpegBytes);
    // The network is reachable here, so the zero count shows that a local copy is preferred to a
    // download.
    ASSERT_TRUE(Load(web.server.Url("/old.jpg"), target));
    EXPECT_EQ(SpriteOf(target)->texture()->width(), 16);
    EXPECT_EQ(web.CountFor("/old.jpg"), 0u);

    // The cache folder cannot be made: the picture is shown and the failure logged.
    fs::remove_all(PictureCache::Folder());
    // A plain file at the folder's path blocks creating the folder. The real folder has to be
    // removed first, or this write would fail.
    Write(PictureCache::Folder(), "a file where the folder should be");
    web.Serve("/owl.jpg", jpegBytes, "image/jpeg");
    auto other = MakeTarget("other");
    ASSERT_TRUE(Load(web.server.Url("/owl.jpg"), other));
    ASSERT_TRUE(SpriteOf(other));
    EXPECT_TRUE(Logged(LogLevel::Warning, "could not be cached"));
}

// Pictures come from the web: a "file://" address reads no local file, and copies none into
// the cache, whichever loader is given it.
TEST_F(Pictures, AFileAddressIsNoPictureAddress) {
    const fs::path local = fs::path(engine.dataDir()) / "elsewhere" / "private.png";
    fs::create_directories(local.parent_path());
    // The file holds a valid picture, so the refusal below comes from the kind of address and not
    // from bad content.
    Write(local, pngBytes);
    const std::string address = "file://" + local.string();
    const auto old = engine::graphics::Sprite::Create(jpeg);
    target->Find<SpriteDrawing>()->sprite = old;
    ASSERT_TRUE(Load(address, target));
    EXPECT_EQ(SpriteOf(target), old);
    EXPECT_TRUE(Logged(LogLevel::Warning, "Download failed"));
    EXPECT_FALSE(PictureCache::Find(address));
    EXPECT_FALSE(fs::exists(PictureCache::PathFor(address)));

    auto raw = SceneObject::Create("raw");
    auto& image = raw->Add<engine::ui::TextureImage>();
    auto& loader = raw->Add<ImageLoader>();
    loader.rawImage = &image;
    loader.url(address);
    // The raw image loader answers a refused address with its error picture, whereas the sprite
    // loader above leaves the old sprite in place.
    ASSERT_TRUE(StepUntil([&] { return image.texture != nullptr; }));
    EXPECT_EQ(image.texture, ImageLoader::errorImage());
}

// Disabling the loader alone leaves its download running: the loader stays busy until it
// ends, so that no second download starts meanwhile.
TEST_F(Pictures, ADisabledLoaderStaysBusyWhileItsDownloadRuns) {
    web.Serve("/slow.png", pngBytes, "image/png", 200, true);
    web.Serve("/next.png", jpegBytes, "image/jpeg");
    LoadImage::loadSpriteToObject(web.server.Url("/slow.png"), *target);
    // Waits for the request to reach the server, so the loader is disabled in mid-download and not
    // before it began.
    ASSERT_TRUE(StepUntil([&] { return web.CountFor("/slow.png") == 1; }));
    LoadImage::loadImageObject->SetEnabled(false);
    StepFrames(2);
    EXPECT_FALSE(LoadImage::IsReady());
    LoadImage::loadSpriteToObject(web.server.Url("/next.png"), *target);
    // These extra frames give a wrongly accepted request time to reach the server before the count
    // is checked.
    StepFrames(5);
    EXPECT_EQ(web.CountFor("/next.png"), 0u);
    web.Open("/slow.png");
    ASSERT_TRUE(StepUntil([] { return LoadImage::IsReady(); }));
    ASSERT_TRUE(SpriteOf(target));
    EXPECT_TRUE(SamePixels(*SpriteOf(target)->texture(), *png));

    // Hiding it ends the download, and the loader is free again.
    LoadImage::loadImageObject->SetEnabled(true);
    web.Serve("/held.png", pngBytes, "image/png", 200, true);
    LoadImage::loadSpriteToObject(web.server.Url("/held.png"), *target);
    EXPECT_FALSE(LoadImage::IsReady());
    // Deactivating the scene object frees the loader at once, with no frame stepped, unlike
    // disabling the component. The gate stays closed until the GatedServer destructor opens it,
    // which lets the waiting reply end.
    LoadImage::loadImageObject->sceneObject().Activate(false);
    EXPECT_TRUE(LoadImage::IsReady());
}

// Fixture for loaders that fill a canvas element and report to the overlay's guard. The overlay
// must be declared before the guard, whose initialiser adds the component to it.
class RawImages : public media_test::PictureTest {
protected:
    Ref<SceneObject> canvas = SceneObject::CreateWith<engine::ui::ScreenRect>("canvas");
    Ref<SceneObject> overlay = SceneObject::Create("overlay");
    PreloaderGuard& guard = overlay->Add<PreloaderGuard>();

    RawImages() { canvas->Add<engine::ui::Canvas>(); }

    // Builds an element under the canvas with its image and loader joined. The local Ref ends on
    // return, so the reference handed back relies on the scene keeping the object alive.
    ImageLoader& Loader(const std::string& name, glm::vec2 size) {
        auto object = SceneObject::CreateWith<engine::ui::ScreenRect>(name, &canvas->transform());
        object->Find<engine::ui::ScreenRect>()->SetExtraSize(size);
        auto& loader = object->Add<ImageLoader>();
        loader.rawImage = &object->Add<engine::ui::TextureImage>();
        return loader;
    }
};

TEST_F(RawImages, AnAddressGivenBeforeSetUpLoadsOnceAndSizesTheElement) {
    web.Serve("/wide.png", pngBytes, "image/png");
    auto& loader = Loader("picture", {100, 50});
    loader.maxHeight = 200;
    loader.url(web.server.Url("/wide.png"));
    // Before the first frame the address is merely held. The step performs the set-up, and giving
    // the same address again during the download must not start another, as the count of 1
    // confirms.
    EXPECT_TRUE(loader.firstStart);
    Step();
    EXPECT_FALSE(loader.firstStart);
    loader.url(web.server.Url("/wide.png"));
    EXPECT_TRUE(overlay->IsActive());
    EXPECT_EQ(loader.rawImage->color().a, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return !overlay->IsActive(); }));
    EXPECT_EQ(web.CountFor("/wide.png"), 1u);
    ASSERT_TRUE(loader.rawImage->texture);
    EXPECT_TRUE(SamePixels(*loader.rawImage->texture, *png));
    EXPECT_EQ(loader.rawImage->color(), engine::graphics::Color::White());
    engine::ui::Canvas::LayoutAll();
    // The element's own 2:1 shape, 100 × 50, brought to a height of 200 gives 400 × 200. The
    // picture's 6:4 shape would have given 300 × 200.
    EXPECT_EQ(loader.rawImage->rect()->size(), glm::vec2(400, 200));
    EXPECT_TRUE(guard.loaded);
    EXPECT_TRUE(Logged(LogLevel::Info, "Load url: " + web.server.Url("/wide.png")));
}

TEST_F(RawImages, AFailedPictureShowsTheErrorPictureAndReleasesTheOverlay) {
    web.Serve("/gone.png", "no", "text/plain", 500);
    auto& loader = Loader("picture", {100, 50});
    Step();
    loader.rurl(web.server.Url("/gone.png"));
    ASSERT_TRUE(StepUntil([&] { return !overlay->IsActive(); }));
    EXPECT_EQ(loader.rawImage->texture, ImageLoader::errorImage());
    EXPECT_EQ(loader.rawImage->color(), engine::graphics::Color::White());
}

TEST_F(RawImages, AHiddenLoaderRemembersTheAddressWithoutDownloading) {
    web.Serve("/fox.png", pngBytes, "image/png");
    auto& loader = Loader("picture", {100, 50});
    Step();
    loader.SetEnabled(false);
    loader.sceneObject().Activate(false);
    loader.rurl(web.server.Url("/fox.png"));
    // The call enables the component again, but its scene object is still inactive. So the address
    // is kept, nothing is downloaded and the guard gets no entry that could hold the overlay.
    EXPECT_TRUE(loader.enabled());
    EXPECT_EQ(loader.tempurl, web.server.Url("/fox.png"));
    loader.rurl(web.server.Url("/fox.png"));
    StepFrames(5);
    EXPECT_EQ(web.CountFor("/fox.png"), 0u);
    EXPECT_TRUE(guard.streamDataList.empty());
}

TEST_F(RawImages, TheOverlayWaitsForTheLastOfSeveralSlowDownloadsAndAFailureReleasesIt) {
    web.Serve("/a.png", pngBytes, "image/png", 200, true);
    web.Serve("/b.jpg", jpegBytes, "image/jpeg", 200, true);
    web.Serve("/c.png", "broken", "text/plain", 404, true);
    ImageLoader* loaders[] = {&Loader("a", {10, 10}), &Loader("b", {10, 10}), &Loader("c", {10, 10})};
    loaders[0]->url(web.server.Url("/a.png"));
    loaders[1]->url(web.server.Url("/b.jpg"));
    loaders[2]->url(web.server.Url("/c.png"));
    // Requests are counted on arrival, while their replies are still held, so at this point three
    // downloads are pending together.
    ASSERT_TRUE(StepUntil([&] { return web.server.Requests().size() == 3; }));
    EXPECT_EQ(guard.streamDataList.size(), 3u);

    for (const std::string& path : {std::string("/b.jpg"), std::string("/a.png")}) {
        web.Open(path);
        ASSERT_TRUE(StepUntil([&] { return loaders[path == "/a.png" ? 0 : 1]->rawImage->texture != nullptr; }));
        // Extra frames after each finished picture, so an overlay released too early would be
        // caught.
        StepFrames(2);
        EXPECT_TRUE(overlay->IsActive());
        EXPECT_FALSE(guard.loaded);
    }
    web.Open("/c.png");  // the last one fails, and still lets the screen go
    ASSERT_TRUE(StepUntil([&] { return !overlay->IsActive(); }));
    EXPECT_TRUE(guard.loaded);
    EXPECT_TRUE(guard.streamDataList.empty());
    EXPECT_EQ(loaders[2]->rawImage->texture, ImageLoader::errorImage());
}

TEST_F(RawImages, AnElementHiddenMidDownloadDoesNotHoldTheOverlay) {
    web.Serve("/slow.png", pngBytes, "image/png", 200, true);
    auto& loader = Loader("picture", {10, 10});
    loader.url(web.server.Url("/slow.png"));
    ASSERT_TRUE(StepUntil([&] { return web.server.Requests().size() == 1; }));
    loader.sceneObject().Activate(false);
    // Checked without stepping a frame: hiding the element must withdraw its entry immediately,
    // because a hidden loader may not get to report later.
    EXPECT_FALSE(overlay->IsActive());
}

class SpriteActions : public media_test::PictureTest {
protected:
    void SetUp() override { RegisterMediaContentActions(); }

    // Builds a machine whose first state runs the given action. Each outcome leads to its own
    // state without actions, so the active state's name tells which event fired. Callers set the
    // variables after this returns and before the next Step, when the action reads them.
    StateMachine& Machine(const std::string& type, json fields) {
        auto graph = engine::fsm::GraphBuilder("pictures")
                         .Text("address")
                         .Object("picture")
                         .Int("at")
                         .State("act")
                         .Action(type)
                         .On("GOT", "got")
                         .On("LOST", "lost")
                         .On("OUTSIDE", "outside")
                         .On("FINISHED", "done")
                         .State("got")
                         .State("lost")
                         .State("outside")
                         .State("done")
                         .Build();
        graph.states[0].actions[0].fields = std::move(fields);
        auto& machine = SceneObject::Create("fsm")->Add<StateMachine>();
        EXPECT_TRUE(machine.Use(graph).ok());
        return machine;
    }
};

TEST_F(SpriteActions, SpriteFromUrlStoresTheSpriteOrFails) {
    web.Serve("/owl.jpg", jpegBytes, "image/jpeg");
    web.Serve("/gone.jpg", "", "text/plain", 404);
    // Var binds a field to a graph variable, while GOT and LOST are plain event names matching the
    // transitions in Machine.
    const json fields = {{"url", Var("address")}, {"retrievedSprite", Var("picture")}, {"Success", "GOT"}, {"Failed", "LOST"}};

    auto& good = Machine("SpriteFromUrl", fields);
    good.Variables().SetText("address", web.server.Url("/owl.jpg"));
    Step();
    ASSERT_TRUE(StepUntil([&] { return good.ActiveStateName() != "act"; }));
    EXPECT_EQ(good.ActiveStateName(), "got");
    // The cast gives null if the variable is empty or holds another type, which the assertion
    // below catches before the sprite is used.
    auto held = std::dynamic_pointer_cast<SpriteObject>(good.Variables().GetObject("picture").value());
    ASSERT_TRUE(held && held->sprite);
    EXPECT_EQ(held->sprite->texture()->width(), 16);
    // This action puts the pivot in the corner; LoadImage centres it at 0.5, 0.5.
    EXPECT_EQ(held->sprite->pivot(), (engine::graphics::Pivot{0.0f, 0.0f}));

    auto& bad = Machine("SpriteFromUrl", fields);
    bad.Variables().SetText("address", web.server.Url("/gone.jpg"));
    Step();
    ASSERT_TRUE(StepUntil([&] { return bad.ActiveStateName() != "act"; }));
    EXPECT_EQ(bad.ActiveStateName(), "lost");
    EXPECT_FALSE(bad.Variables().GetObject("picture").value());
    EXPECT_TRUE(Logged(LogLevel::Warning, "404"));
}

TEST_F(SpriteActions, ImageOrderIsResizedAndSetWithinItsLength) {
    auto order = std::make_shared<Tovak::Quadrel::ImageOrder>();
    order->urls = {"a", "b"};
    auto& resize = Machine("ImageOrderResize", {{"m_object", Var("picture")}, {"newSize", 3}});
    resize.Variables().SetObject("picture", order);
    Step();
    EXPECT_EQ(resize.ActiveStateName(), "done");
    // Resizing discards the old entries: "a" and "b" do not survive, and the new length is filled
    // with empty strings.
    EXPECT_EQ(order->urls, (std::vector<std::string>{"", "", ""}));

    // Tries both sides of each bound for length 3: -1 and 3 fall outside, 0 and 2 are the first
    // and last valid positions.
    for (const int at : {-1, 0, 2, 3}) {
        SCOPED_TRACE(at);
        auto& set = Machine("ImageOrderSetValue",
                            {{"m_object", Var("picture")}, {"index", Var("at")}, {"value", "x.png"}, {"indexOutOfRange", "OUTSIDE"}});
        set.Variables().SetObject("picture", order);
        set.Variables().SetInt("at", at);
        Step();
        const bool inside = at >= 0 && at < 3;
        EXPECT_EQ(set.ActiveStateName(), inside ? "done" : "outside");
        if (inside) {
            EXPECT_EQ(order->urls[static_cast<std::size_t>(at)], "x.png");
        }
    }
    // The machines edit the same shared order in place, so the writes at 0 and 2 add up, while the
    // rejected positions changed nothing.
    EXPECT_EQ(order->urls, (std::vector<std::string>{"x.png", "", "x.png"}));
}

}  // namespace
