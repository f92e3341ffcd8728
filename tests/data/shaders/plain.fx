float4 color;
