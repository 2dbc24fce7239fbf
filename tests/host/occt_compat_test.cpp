// The geometry kernel builds and runs with our compat header: a plate with a through hole.
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

// The cylinder has radius 5 and runs from z=-5 to z=25 through (50,40). It passes right through
// the 20-thick plate, so the cut leaves one cylindrical face inside the outer box.
TEST(OcctCompat, PlateWithThroughHoleHasOneCylindricalFaceOfRadiusFive) {
    TopoDS_Shape block = BRepPrimAPI_MakeBox(100.0, 80.0, 20.0).Shape();
    gp_Ax2 axis(gp_Pnt(50.0, 40.0, -5.0), gp_Dir(0, 0, 1));
    TopoDS_Shape tool = BRepPrimAPI_MakeCylinder(axis, 5.0, 30.0).Shape();
    BRepAlgoAPI_Cut cut(block, tool);
    ASSERT_TRUE(cut.IsDone());
    TopoDS_Shape plate = cut.Shape();

    int cylinders = 0;
    double radius = 0.0;
    // Every face is checked for a cylindrical surface, and the radius of the last one found is
    // kept.
    for (TopExp_Explorer it(plate, TopAbs_FACE); it.More(); it.Next()) {
        BRepAdaptor_Surface surface(TopoDS::Face(it.Current()));
        if (surface.GetType() == GeomAbs_Cylinder) {
            ++cylinders;
            radius = surface.Cylinder().Radius();
        }
    }
    EXPECT_EQ(cylinders, 1);
    EXPECT_NEAR(radius, 5.0, 1e-9);

    Bnd_Box box;
    // Both flags are false, so the box comes from the exact geometry rather than the mesh or the
    // tolerances. The hole is inside the plate, so the bounds stay 0..100, 0..80, 0..20.
    BRepBndLib::AddOptimal(plate, box, false, false);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(x0, 0.0, 1e-6);
    EXPECT_NEAR(y0, 0.0, 1e-6);
    EXPECT_NEAR(z0, 0.0, 1e-6);
    EXPECT_NEAR(x1, 100.0, 1e-6);
    EXPECT_NEAR(y1, 80.0, 1e-6);
    EXPECT_NEAR(z1, 20.0, 1e-6);
}

TEST(OcctCompat, MeshNodesAreReadThroughTheAliasedArray) {
    // The triangulation's node array is allocated inside the kernel's libraries and read through
    // the inline accessors of our header: the layouts must agree.
    TopoDS_Shape block = BRepPrimAPI_MakeBox(10.0, 20.0, 30.0).Shape();
    // Meshing with a deflection of 1.0 gives each face of the box a triangulation.
    BRepMesh_IncrementalMesh mesh(block, 1.0);
    int faces = 0;
    for (TopExp_Explorer it(block, TopAbs_FACE); it.More(); it.Next()) {
        TopLoc_Location location;
        Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(TopoDS::Face(it.Current()), location);
        ASSERT_FALSE(tri.IsNull());
        ASSERT_GE(tri->NbNodes(), 4);
        // Node indices run from 1 to NbNodes inclusive. Each node has to lie within the 10 by 20
        // by 30 box, with 1e-9 slack.
        for (int i = 1; i <= tri->NbNodes(); ++i) {
            gp_Pnt p = tri->Node(i);
            EXPECT_GE(p.X(), -1e-9);
            EXPECT_LE(p.X(), 10.0 + 1e-9);
            EXPECT_GE(p.Y(), -1e-9);
            EXPECT_LE(p.Y(), 20.0 + 1e-9);
            EXPECT_GE(p.Z(), -1e-9);
            EXPECT_LE(p.Z(), 30.0 + 1e-9);
        }
        ++faces;
    }
    EXPECT_EQ(faces, 6);
}
