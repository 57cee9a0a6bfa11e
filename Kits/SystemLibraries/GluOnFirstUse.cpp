// The GLU tessellator's functions the program calls, each forwarding to the
// function of libGLU opened at the first call (see LibraryOnFirstUse.h).
// libGLU brings the desktop OpenGL library with it; opened local to itself,
// neither joins the symbol scope the OpenGL ES back end resolves its entry
// points in.
#include <GL/glu.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

#define QUARN_GLU(result, name, parameters, arguments)                                                          \
    QUARN_FIRST_USE_FORWARD(GluLibrary(), result, name, parameters, arguments)

extern "C" {

QUARN_GLU(GLUtesselator*, gluNewTess, (void), ())
QUARN_GLU(void, gluDeleteTess, (GLUtesselator * tess), (tess))
QUARN_GLU(void, gluTessBeginPolygon, (GLUtesselator * tess, GLvoid* data), (tess, data))
QUARN_GLU(void, gluTessBeginContour, (GLUtesselator * tess), (tess))
QUARN_GLU(void, gluTessVertex, (GLUtesselator * tess, GLdouble* location, GLvoid* data), (tess, location, data))
QUARN_GLU(void, gluTessEndContour, (GLUtesselator * tess), (tess))
QUARN_GLU(void, gluTessEndPolygon, (GLUtesselator * tess), (tess))
QUARN_GLU(void, gluTessCallback, (GLUtesselator * tess, GLenum which, _GLUfuncptr callback), (tess, which, callback))
QUARN_GLU(void, gluTessNormal, (GLUtesselator * tess, GLdouble x, GLdouble y, GLdouble z), (tess, x, y, z))
QUARN_GLU(void, gluTessProperty, (GLUtesselator * tess, GLenum which, GLdouble data), (tess, which, data))

}  // extern "C"
