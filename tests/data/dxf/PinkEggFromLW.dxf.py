import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
faces = verts = 0
pts = []
for e in doc.modelspace():
    if e.dxftype() == '3DFACE':
        faces += 1
        pts += [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
    elif e.dxftype() == 'POLYLINE' and e.is_poly_face_mesh:
        for v in e.vertices:
            if v.is_face_record: faces += 1
            elif v.is_poly_face_mesh_vertex:
                verts += 1
                pts.append(v.dxf.location)
print(faces, verts)
for p in pts: print(p[0], p[1], p[2])
