// A GL context on a hidden window of a private Xvfb, drawing into an offscreen RGBA image of
// a fixed size, for tests of what the renderers draw.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include "gui/x11_session.hpp"

namespace talvane::test {

class OffscreenGl {
public:
    // With ASSERTs: call from SetUp and stop on a fatal failure. `version` is the context
    // version asked of SDL; none takes what the driver offers.
    void open(int width, int height, std::optional<std::pair<int, int>> version) {
        display_ = std::make_unique<PrivateDisplay>();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        video_ = true;
        if (version) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, version->first);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, version->second);
        }
        window_ = SDL_CreateWindow("rendu", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        gl_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(gl_, nullptr) << SDL_GetError();
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    }

    // Whether the context exists: what was made in it is to be deleted before close().
    bool has_context() const { return gl_ != nullptr; }

    void close() {
        if (gl_ != nullptr) {
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteTextures(1, &colour_);
            SDL_GL_DeleteContext(gl_);
            gl_ = nullptr;
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (video_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            video_ = false;
        }
        display_.reset();
    }

private:
    std::unique_ptr<PrivateDisplay> display_;
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    GLuint colour_ = 0;
    GLuint framebuffer_ = 0;
};

} // namespace talvane::test
